<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_TEMPLATE_ERROR_VIEW_CAPTION">
        <source>Check results</source>
        <translation>Check results</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_CHECK_SUCCEDED">
        <source>The definition was checked and no errors were found.</source>
        <translation>The definition was checked and no errors were found.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_CHECKING">
        <source>Checking the document definition...</source>
        <translation>Checking the document definition...</translation>
    </message>
    <message id="MSG_SH_FIELD_WITHOUT_REGION">
        <source>This field has no region on any page template.</source>
        <translation>This field has no region on any page template.</translation>
    </message>
    <message id="MSG_SH_EMPTY_TEMPLATE_BLOCK_NAME">
        <source>A field name cannot be empty.</source>
        <translation>A field name cannot be empty.</translation>
    </message>
    <message id="MSG_SH_EMPTY_LAYOUT_TEMPLATE_NAME">
        <source>A section name cannot be empty.</source>
        <translation>A section name cannot be empty.</translation>
    </message>
    <message id="MSG_SH_FIELDS_ARE_USED_BY_RULES">
        <source>Rules refer to fields that are about to be deleted.

Delete these rules as well?
Yes deletes the rules, No keeps them, Cancel deletes nothing.</source>
        <translation>Rules refer to fields that are about to be deleted.

Delete these rules as well?
Yes deletes the rules, No keeps them, Cancel deletes nothing.</translation>
    </message>
    <message id="MSG_SH_PAGE_FIELDS_ARE_USED_BY_RULES">
        <source>Rules refer to fields of the section that is about to be deleted.

Delete these rules as well?
Yes deletes the rules, No keeps them, Cancel deletes nothing.</source>
        <translation>Rules refer to fields of the section that is about to be deleted.

Delete these rules as well?
Yes deletes the rules, No keeps them, Cancel deletes nothing.</translation>
    </message>
</context>
</TS>
