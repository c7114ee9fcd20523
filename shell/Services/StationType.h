#pragma once
// Station types: which kind of workplace this program run serves, and everything derived from it.

#include "QelSetup.h"
#include "QelString.h"

enum TStationType {
  ST_Admin = 0,
  ST_Operator = 1,
  ST_Validator = 2,
  ST_Verificator = 3,
  ST_Setup = 4,
  ST_Unknown = 5,
};

// Engine roles the shell hands to the engine's user session.
enum TUserRoleNumber {
  UR_None = -1,
  UR_Verifier = 2,
  UR_Corrector = 3,
  UR_SeniorCorrector = 6,
  UR_Setup = 8,
};

// Value and name pairs of both station-type settings; also the command-line names.
const Qel::CSetupEnumItem* GetStationTypeItems();

// Exact, case-sensitive comparison with the command-line names; anything else is ST_Unknown.
TStationType StationTypeFromName(const Qel::CUnicodeString& name);
int StationTypeToEngineRole(int stationType);
// The key of the station's display name; an unknown station is an internal error.
Qel::CUnicodeString GetStationDisplayNameKey(int stationType);
// Admin and Operator work with local projects; the other stations belong to the distributed product.
bool IsStandAloneStation(int stationType);
