// The test application of the Qt test programs that name this file (the window's tests in
// tests/ui among them): the one environment every native backend's tests share.
#include "../conformance/TestApplication.cpp"
