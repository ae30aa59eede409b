// Where a test program finds the build's programs and libraries and the
// checkout's own files. The folders are compiled into one small generated
// source of their own (orv_test_paths), not into every test object, so the
// objects of two checkouts at different places are the same and a compiler
// cache shares them.
#ifndef ORV_TESTS_SUPPORT_TEST_PATHS_H
#define ORV_TESTS_SUPPORT_TEST_PATHS_H

namespace orvtest {

// The folder of the build's programs and libraries (build/.../bin).
const char* TestBinDir();
// The root of the checkout.
const char* SourceDir();
// The MySQL schema scripts a fresh test database is made from.
const char* MySqlSchemaDir();

}  // namespace orvtest

#endif
