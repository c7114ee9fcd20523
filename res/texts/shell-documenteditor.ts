<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_FORMAT_ERRORS_COUNT">
        <source>Format errors: %1</source>
        <extracomment>title of a field's balloon; %1 the number of errors</extracomment>
        <translation>Format errors: %1</translation>
    </message>
    <message id="MSG_SH_FORMAT_WARNINGS_COUNT">
        <source>Format warnings: %1</source>
        <extracomment>title of a field's balloon; %1 the number of warnings</extracomment>
        <translation>Format warnings: %1</translation>
    </message>
    <message id="MSG_SH_FIELD_ADD_INSTANCE">
        <source>&amp;Add Instance</source>
        <extracomment>context menu command of a repeating field: appends an instance</extracomment>
        <translation>&amp;Add Instance</translation>
    </message>
    <message id="MSG_SH_FIELD_ADD_INSTANCE_ABOVE">
        <source>Add Instance A&amp;bove</source>
        <extracomment>context menu command: inserts an instance before this one</extracomment>
        <translation>Add Instance A&amp;bove</translation>
    </message>
    <message id="MSG_SH_FIELD_ADD_INSTANCE_BELOW">
        <source>Add Instance Be&amp;low</source>
        <extracomment>context menu command: inserts an instance after this one</extracomment>
        <translation>Add Instance Be&amp;low</translation>
    </message>
    <message id="MSG_SH_FIELD_DELETE_INSTANCE">
        <source>&amp;Delete Instance</source>
        <extracomment>context menu command: deletes this instance</extracomment>
        <translation>&amp;Delete Instance</translation>
    </message>
    <message id="MSG_SH_NO_SELECTED">
        <source>(none checked)</source>
        <extracomment>shown in a choice field when none of its items is checked</extracomment>
        <translation>(none checked)</translation>
    </message>
    <message id="MSG_SH_MULTIPLE_SELECTED">
        <source>(several checked)</source>
        <extracomment>shown in a choice field when more than one of its items is checked; choosing it asks which</extracomment>
        <translation>(several checked)</translation>
    </message>
    <message id="MSG_SH_CREATE_PAGE_INSTANCE_PROMPT">
        <source>Click here to add "%1"</source>
        <extracomment>prompt in a section that may repeat and has no instance yet; %1 the section's name</extracomment>
        <translation>Click here to add "%1"</translation>
    </message>
    <message id="MSG_SH_VALIDATION_ERROR">
        <source>The field was stored, but the document's rules report errors for it.</source>
        <extracomment>message box after a field was committed and its rules failed</extracomment>
        <translation>The field was stored, but the document's rules report errors for it.</translation>
    </message>
    <message id="MSG_SH_RULE_ERROR_DESC">
        <source>%0 (%2)</source>
        <extracomment>entry of the error list: %0 the rule's message, %2 the fields it names (links); these placeholders are read by the program, keep them as they are</extracomment>
        <translation>%0 (%2)</translation>
    </message>
    <message id="MSG_SH_ASSEMBLING_ERROR_DESC">
        <source>The pages of %1 do not make a complete document.</source>
        <extracomment>entry of the error list: %1 a link to the document; keep the placeholder as it is</extracomment>
        <translation>The pages of %1 do not make a complete document.</translation>
    </message>
    <message id="MSG_SH_KEYFIELD_ERROR_DESC">
        <source>The key fields of %1 do not match the document's other parts. %2</source>
        <extracomment>entry of the error list: %1 a link to the document, %2 the key fields; keep the placeholders as they are</extracomment>
        <translation>The key fields of %1 do not match the document's other parts. %2</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_ITEM_REF">
        <source>the document</source>
        <extracomment>link text that stands for the document in the error list</extracomment>
        <translation>the document</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_ERROS_CAPTION">
        <source>Errors:</source>
        <extracomment>caption of the error list's filter bar</extracomment>
        <translation>Errors:</translation>
    </message>
    <message id="MSG_SH_FIELD_DOES_NOT_CONTAIN_FORMAT_ERRORS">
        <source>The field's value is written correctly.</source>
        <extracomment>shown for the current field when it has no format errors</extracomment>
        <translation>The field's value is written correctly.</translation>
    </message>
</context>
</TS>
