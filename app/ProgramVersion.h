#pragma once
// The version of this build, "release.build" (the build number counts the commits of the history): made by the build
// for each commit, in an object of its own, so that a new commit compiles nothing but it.
const char* QvProgramVersion();
