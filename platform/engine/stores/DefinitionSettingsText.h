#pragma once
// The stored forms of what EngineDefinitionSettings.h hands out: a definition's settings as a JSON object of their
// own column, a section's under the key "section" of its node's stored record (beside the data type and the text
// recognition settings, which it leaves alone). Only what differs from the defaults is written.

#include "EngineDefinitionSettings.h"
#include "EngineFlexibleDescription.h"

#include <optional>

namespace FormsController {

QString DefinitionSettingsToText(const CDefinitionSettings& settings);
// nullopt for what the engine does not write.
std::optional<CDefinitionSettings> DefinitionSettingsFromText(const QString& text);
// Whether the values lie in their ranges (the note's length, the text type, a known style, font sizes).
bool AreDefinitionSettingsValid(const CDefinitionSettings& settings);

std::optional<CSectionSettings> SectionSettingsOf(const QString& stored);
// The stored record with the note and the attached flag put in.
QString WithSectionSettings(const QString& stored, const CSectionSettings& settings);
// The stored record with the description's name, number and comment put in, or taken out.
QString WithSectionDescription(const QString& stored, const CFlexibleDescription& description);
QString WithoutSectionDescription(const QString& stored);

}  // namespace FormsController
