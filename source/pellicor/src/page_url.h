// The URL of the web console's page folder, built from the CGI environment:
// "<scheme>://<host>:<port>" followed by the part of the script path before
// "/cgi/" and "/html/".
#ifndef PELLICOR_PAGE_URL_H
#define PELLICOR_PAGE_URL_H

#include <optional>
#include <string>
#include <string_view>

namespace pellicor {

// Room the URL needs beyond the lengths of host, port and script path.
inline constexpr std::size_t kPageUrlExtraBytes = 50;

std::string PageUrlOrigin(bool https, std::string_view host, std::string_view port);

// The script path's part before "/cgi/"; nullopt when it holds no "/cgi/".
std::optional<std::string_view> PageUrlVirtualRoot(std::string_view scriptName);

inline constexpr char kPageFolder[] = "/html/";

}  // namespace pellicor

#endif
