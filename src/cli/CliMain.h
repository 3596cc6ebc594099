// The run of searchfiles-cli, shared by every platform: parse the command line, start the
// search, print the hits (streamed as they come, or ordered at the end), answer the exit status.
#pragma once

#include <string>
#include <vector>

// Runs the program with the arguments after its name and returns the exit status: 0 something
// found, 1 nothing found, 2 usage error or the search could not start, 130 interrupted.
int RunSearchFilesCli(const std::vector<std::string>& Args);
