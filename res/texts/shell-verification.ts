<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_CONFIRM_VALUE_WITH_FORMAT_ERROR">
        <source>The value of %1 does not fit its data type: %2

Confirm it as it stands? It stays an error, and the document can be exported only as an erroneous one.</source>
        <extracomment>asked when a field whose value breaks its data type is confirmed unchanged in field verification; %1 the field, %2 the error</extracomment>
        <translation>The value of %1 does not fit its data type: %2

Confirm it as it stands? It stays an error, and the document can be exported only as an erroneous one.</translation>
    </message>
    <message id="MSG_SH_SAVING_VERIFICATION_RESULTS">
        <source>Saving verification results...</source>
        <extracomment>wait cursor text while results are saved</extracomment>
        <translation>Saving verification results...</translation>
    </message>
    <message id="MSG_SH_SAVE_VERIFICATION_RESULT">
        <source>Do you want to save the verification results?</source>
        <extracomment>question when the verification window closes</extracomment>
        <translation>Do you want to save the verification results?</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_COMPLETE">
        <source>Verification is complete.</source>
        <extracomment>after the last group</extracomment>
        <translation>Verification is complete.</translation>
    </message>
    <message id="MSG_SH_GROUP_VERIFICATION_TITLE">
        <source>Group Verification: characters recognized as "%1"</source>
        <extracomment>title of the verification window in group verification; %1: the character</extracomment>
        <translation>Group Verification: characters recognized as "%1"</translation>
    </message>
    <message id="MSG_SH_FIELD_VERIFICATION">
        <source>Field Verification</source>
        <extracomment>window title suffix</extracomment>
        <translation>Field Verification</translation>
    </message>
    <message id="MSG_SH_RECOGNIZED_AS">
        <source>Recognized as:</source>
        <extracomment>heading prefix in group verification</extracomment>
        <translation>Recognized as:</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_FIELD">
        <source>Field:</source>
        <extracomment>heading prefix in field verification</extracomment>
        <translation>Field:</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_DOC_NAME">
        <source>Batch: %1, document: %2, field: %3</source>
        <extracomment>status pane; %1 batch, %2 document, %3 field</extracomment>
        <translation>Batch: %1, document: %2, field: %3</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_FIELD_NAME">
        <source>Field: %1</source>
        <extracomment>status pane; %1 field name</extracomment>
        <translation>Field: %1</translation>
    </message>
    <message id="MSG_SH_VERIFICATION_PROGRESS">
        <source>Verified: %1%</source>
        <extracomment>status pane; %1 percent of the run done</extracomment>
        <translation>Verified: %1%</translation>
    </message>
    <message id="MSG_SH_EMPTY_SUGGEST">
        <source>(empty)</source>
        <extracomment>a suggestion of an empty value in the suggestions pane</extracomment>
        <translation>(empty)</translation>
    </message>
    <message id="MSG_SH_FIELD_TERMINATOR_CHAR">
        <source>End of the field</source>
        <extracomment>tool tip of the cell after the last character</extracomment>
        <translation>End of the field</translation>
    </message>
    <message id="MSG_SH_CHARACTER_CASE_UNDEFINED">
        <source>"%1"</source>
        <extracomment>tool tip of a character without letter case; %1 the character(s)</extracomment>
        <translation>"%1"</translation>
    </message>
    <message id="MSG_SH_CHARACTER_DIGIT">
        <source>Digit "%1"</source>
        <extracomment>tool tip of a digit; %1 the digit</extracomment>
        <translation>Digit "%1"</translation>
    </message>
    <message id="MSG_SH_CHARACTER_LINE_BREAK">
        <source>Line break</source>
        <extracomment>tool tip of a line break</extracomment>
        <translation>Line break</translation>
    </message>
    <message id="MSG_SH_CHARACTER_SPACE">
        <source>Space</source>
        <extracomment>tool tip of a space</extracomment>
        <translation>Space</translation>
    </message>
    <message id="MSG_SH_CHARACTER_CASE_SMALL">
        <source>Small letter "%1"</source>
        <extracomment>tool tip of a small letter; %1 the letter</extracomment>
        <translation>Small letter "%1"</translation>
    </message>
    <message id="MSG_SH_CHARACTER_CASE_CAPITAL">
        <source>Capital letter "%1"</source>
        <extracomment>tool tip of a capital letter; %1 the letter</extracomment>
        <translation>Capital letter "%1"</translation>
    </message>
    <message id="MSG_SH_CHARACTER_CASE_TITLE">
        <source>Title-case letter "%1"</source>
        <extracomment>tool tip of a title-case letter; %1 the letter</extracomment>
        <translation>Title-case letter "%1"</translation>
    </message>
</context>
</TS>
