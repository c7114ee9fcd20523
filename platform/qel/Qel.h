#pragma once
// The object library in one include.

#include "QelArchive.h"
#include "QelContainers.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelGeometry.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "QelSetup.h"
#include "QelString.h"
#include "QelSystem.h"
#include "QelTime.h"
