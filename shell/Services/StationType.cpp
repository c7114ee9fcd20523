/*
 * Maps a station type to its engine role, display name key and stand-alone flag, all from plain
 * switches or comparisons. StationTypeFromName turns a command-line name into the type that the
 * other functions take.
 */
#include "Services/StationType.h"

#include "QelError.h"

namespace {

// Rows must stay in the order of the enum values, because StationTypeFromName uses the value as an
// index. The null name ends the list.
const Qel::CSetupEnumItem stationTypeItems[] = {
    {ST_Admin, "Admin"},
    {ST_Operator, "Operator"},
    {ST_Validator, "Validator"},
    {ST_Verificator, "Verificator"},
    {ST_Setup, "Setup"},
    {ST_Unknown, "Unknown"},
    {0, nullptr},
};

}  // namespace

const Qel::CSetupEnumItem* GetStationTypeItems() { return stationTypeItems; }

TStationType StationTypeFromName(const Qel::CUnicodeString& name) {
  for (int type = ST_Admin; type < ST_Unknown; type++) {
    if (name == stationTypeItems[type].name) return TStationType(type);
  }
  return ST_Unknown;
}

int StationTypeToEngineRole(int stationType) {
  switch (stationType) {
  case ST_Validator:
  case ST_Verificator:
    return UR_Verifier;
  case ST_Setup:
    return UR_Setup;
  // Admin and Operator land here too, not just unknown values.
  default:
    return UR_None;
  }
}

Qel::CUnicodeString GetStationDisplayNameKey(int stationType) {
  switch (stationType) {
  case ST_Admin:
    return "MSG_SH_LOCAL_ADMIN";
  case ST_Operator:
    return "MSG_SH_LOCAL_USER";
  case ST_Validator:
    return "MSG_SH_VALIDATOR";
  case ST_Verificator:
    return "MSG_SH_VERIFICATOR";
  case ST_Setup:
    return "MSG_SH_ADMIN";
  default:
    Qel::GenerateInternalError();
  }
}

bool IsStandAloneStation(int stationType) { return stationType == ST_Admin || stationType == ST_Operator; }
