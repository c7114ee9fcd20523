#pragma once
// The verification records of the loaded view settings; a program part that runs without them (a test of one
// window) gets records with the defaults, kept for the run.

#include "Services/VerificationShellSettings.h"

CVerificationShellSettings& VerificationSettings();
CVerificationColorScheme& VerificationColors();
