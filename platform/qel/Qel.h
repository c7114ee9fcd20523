#pragma once
// The object library in one include.

#include "QelContainers.h"
#include "QelError.h"
#include "QelGeometry.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "QelString.h"
#include "QelTime.h"
