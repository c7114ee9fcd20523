/*
 * Decides by command number whether a command is hidden, from the station type, the path
 * prohibition, the start batch, the user's role and two options. The rules run from top to bottom
 * and the first match answers; a command without a rule stays visible.
 */
#include "Services/CommandHiding.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Options read at each decision through objects made on first use.
bool CanBeMinimized() {
  static Qel::CSetup<bool> setting("Shell\\Options", "CanBeMinimized", true);
  return setting.Get();
}

bool CanAccessExplorer() {
  static Qel::CSetup<bool> setting("Shell\\Options", "CanAccessExplorer", true);
  return setting.Get();
}

bool IsOneOf(unsigned id, std::initializer_list<unsigned> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool IsAdminOrSetupStation(const CStationState& station) {
  return station.GetStationType() == ST_Admin || station.GetStationType() == ST_Setup;
}

bool IsShellCommandHidden(unsigned id, const CStationState& station) {
  const int type = station.GetStationType();
  const bool adminOrSetup = IsAdminOrSetupStation(station);
  const bool validatorOrVerifier = type == ST_Validator || type == ST_Verificator;
  const bool prohibit = station.IsProhibitChangePath();

  // For example, 40280 is hidden on an operator station with the prohibition set, but not on an
  // admin or setup station.
  if ((id >= 40279 && id <= 40294) || id == 40017) return !adminOrSetup && prohibit;
  if (id == 40016) return !adminOrSetup && (prohibit || validatorOrVerifier);
  // Verifier stations hide these in any case, operator and validator stations only when a start
  // batch is named.
  if (IsOneOf(id, {40038, 40764}))
    return type == ST_Verificator ||
           ((type == ST_Operator || type == ST_Validator) && !station.GetStartBatchName().IsEmpty());
  if (IsOneOf(id, {40057, 40214})) return validatorOrVerifier;
  if (id == 40232) return type != ST_Admin && type != ST_Operator;
  if (id == 40377) return validatorOrVerifier && !CanBeMinimized();
  if (IsOneOf(id, {40021, 40483, 40734, 40850, 40852, 40853, 40916, 40918, 40960})) return !adminOrSetup;
  if (id == 40945) return type != ST_Setup;
  if (id == 40854) return type != ST_Operator;
  if (IsOneOf(id, {40968, 40987})) return type != ST_Validator;
  if (IsOneOf(id, {40943, 41120})) return type == ST_Admin || type == ST_Operator;
  if (IsOneOf(id, {40969, 40978})) return type == ST_Verificator;
  // This is the one rule that reads the user's role instead of the station type.
  if (id == 40992) return station.GetUserRole() != UR_SeniorCorrector;
  if (IsOneOf(id, {40993, 40995, 40996, 40997})) return !validatorOrVerifier;
  // The option is read only for validator and verifier stations; elsewhere these commands stay
  // visible.
  if (IsOneOf(id, {40014, 40030, 40105, 40673, 41114, 40254, 40257, 40258, 40891, 40868}))
    return validatorOrVerifier && !CanAccessExplorer();
  return false;
}

bool IsShellCommandHidden(unsigned id) { return IsShellCommandHidden(id, GetStationState()); }

// Has to name each command whose rule above reads the user's role, so a new rule of that kind
// needs an entry here.
bool IsShellCommandHiddenByRole(unsigned id) { return id == 40992; }
