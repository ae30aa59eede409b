// The command line of a program of the build, for posix_spawn: its path in
// the build's program folder, then its arguments.
#ifndef ORV_TESTS_SUPPORT_BUILT_PROGRAM_H
#define ORV_TESTS_SUPPORT_BUILT_PROGRAM_H

#include <string>
#include <utility>
#include <vector>

#include "test_paths.h"

namespace orvtest {

class BuiltProgram {
 public:
  BuiltProgram(const std::string& name, std::vector<std::string> args)
      : args_(std::move(args)) {
    args_.insert(args_.begin(), std::string(TestBinDir()) + "/" + name);
    for (std::string& arg : args_) argv_.push_back(&arg[0]);
    argv_.push_back(nullptr);
  }
  BuiltProgram(const BuiltProgram&) = delete;
  BuiltProgram& operator=(const BuiltProgram&) = delete;

  const char* Path() const { return args_[0].c_str(); }
  // The argument vector, ending in a null pointer.
  char* const* Argv() const { return argv_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> argv_;
};

}  // namespace orvtest

#endif
