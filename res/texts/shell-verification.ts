<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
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
    <message id="MSG_SH_GROUP_VERIFICATION">
        <source>Group Verification</source>
        <extracomment>window title suffix</extracomment>
        <translation>Group Verification</translation>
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
</context>
</TS>
