// The application of a native backend's test program: made once before the first test and
// destroyed after the last, as the program's own main does it (TestApplication.cpp, linked into
// every Qt and Win32 gui test program).
#pragma once

class TApplication;
TApplication& TestApplication();
