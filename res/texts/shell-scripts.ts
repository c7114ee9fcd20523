<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SEARCH_TEXT_AT_THE_BEGINNING">
        <source>The end of the script was reached. Continue searching from the beginning?</source>
        <extracomment>question of the script editor's find dialog after a forward search found nothing more</extracomment>
        <translation>The end of the script was reached. Continue searching from the beginning?</translation>
    </message>
    <message id="MSG_SH_SEARCH_TEXT_AT_THE_END">
        <source>The beginning of the script was reached. Continue searching from the end?</source>
        <extracomment>question of the script editor's find dialog after a backward search found nothing more</extracomment>
        <translation>The beginning of the script was reached. Continue searching from the end?</translation>
    </message>
    <message id="MSG_RUL_SCRIPT_CHECK_PASSED">
        <source>The script is correct.</source>
        <extracomment>the script editor's answer to Check when the script compiles</extracomment>
        <translation>The script is correct.</translation>
    </message>
    <message id="MSG_RUL_SCRIPT_CHECK_FAILED">
        <source>The Script Has Errors</source>
        <extracomment>caption of the script editor's box showing the first error of a check</extracomment>
        <translation>The Script Has Errors</translation>
    </message>
    <message id="MSG_RUL_SCRIPT_SAVING_REQUEST">
        <source>The scripts have changed. Save the changes?</source>
        <extracomment>the script editor's question on closing with unsaved changes</extracomment>
        <translation>The scripts have changed. Save the changes?</translation>
    </message>
    <message id="MSG_RUL_RULE_TEST_DOCUMENT">
        <source>Test document: %1</source>
        <extracomment>first line of the script editor's rule testing view; %1: document name</extracomment>
        <translation>Test document: %1</translation>
    </message>
    <message id="MSG_RUL_RULE_TEST_ERROR">
        <source>Error: %1</source>
        <extracomment>a rule error the tested rule found; %1: its text</extracomment>
        <translation>Error: %1</translation>
    </message>
    <message id="MSG_RUL_RULE_TEST_WARNING">
        <source>Warning: %1</source>
        <extracomment>a warning the tested rule found; %1: its text</extracomment>
        <translation>Warning: %1</translation>
    </message>
    <message id="MSG_RUL_RULE_TEST_PASSED">
        <source>The rule finds nothing to report on this document.</source>
        <extracomment>rule testing view when the tested rule found neither errors nor warnings</extracomment>
        <translation>The rule finds nothing to report on this document.</translation>
    </message>
    <message id="MSG_RUL_STATUSBAR_LINE">
        <source>Ln %1</source>
        <extracomment>script editor status pane; %1: caret line</extracomment>
        <translation>Ln %1</translation>
    </message>
    <message id="MSG_RUL_STATUSBAR_COLUMN">
        <source>Col %1</source>
        <extracomment>script editor status pane; %1: caret column</extracomment>
        <translation>Col %1</translation>
    </message>
    <message id="MSG_RUL_RULE_SCRIPT_MODULE">
        <source>Rule script module</source>
        <extracomment>script box entry of the definition's "Rules" module</extracomment>
        <translation>Rule script module</translation>
    </message>
    <message id="MSG_RUL_EXPORT_SCRIPT_MODULE">
        <source>Export script module</source>
        <extracomment>script box entry of the definition's "Export" module</extracomment>
        <translation>Export script module</translation>
    </message>
    <message id="MSG_RUL_FULL_NAME">
        <source>Rule &quot;%1&quot; of %2 (%3)</source>
        <extracomment>script box entry of another rule's script; %1: rule name, %2: its field or section (empty for the whole definition), %3: definition name</extracomment>
        <translation>Rule &quot;%1&quot; of %2 (%3)</translation>
    </message>
    <message id="MSG_RUL_RULE_SCRIPT">
        <source>Rule &quot;%1&quot;</source>
        <extracomment>script box entry of the rule whose script is edited; %1: rule name</extracomment>
        <translation>Rule &quot;%1&quot;</translation>
    </message>
    <message id="MSG_RUL_EDIT_SCRIPT_NOT_SCRIPT_RULE">
        <source>Only rules of type Script have a script to edit.</source>
        <extracomment>refusal of Edit Script on a rule of another type</extracomment>
        <translation>Only rules of type Script have a script to edit.</translation>
    </message>
    <message id="MSG_SH_BATCHCHECK_SCRIPT">
        <source>Batch check script</source>
        <extracomment>script box entry of a project's or batch type's batch check script</extracomment>
        <translation>Batch check script</translation>
    </message>
</context>
</TS>
