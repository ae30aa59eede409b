#include "page_url.h"

namespace pellicor {

std::string PageUrlOrigin(bool https, std::string_view host, std::string_view port) {
  std::string url = https ? "https://" : "http://";
  url.append(host);
  url.push_back(':');
  url.append(port);
  return url;
}

std::optional<std::string_view> PageUrlVirtualRoot(std::string_view scriptName) {
  const std::size_t at = scriptName.find("/cgi/");
  if (at == std::string_view::npos) return std::nullopt;
  return scriptName.substr(0, at);
}

}  // namespace pellicor
