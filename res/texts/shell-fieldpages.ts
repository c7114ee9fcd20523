<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_NORMAL_ORIENTATION">
        <source>Normal</source>
        <extracomment>text orientation</extracomment>
        <translation>Normal</translation>
    </message>
    <message id="MSG_SH_UPDOWN_ORIENTATION">
        <source>Top to bottom</source>
        <extracomment>text orientation</extracomment>
        <translation>Top to bottom</translation>
    </message>
    <message id="MSG_SH_DOWNUP_ORIENTATION">
        <source>Bottom to top</source>
        <extracomment>text orientation</extracomment>
        <translation>Bottom to top</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_BLOCK_NAME_ALREADY_EXISTS">
        <source>Another field here already has this name.</source>
        <extracomment>a field's new name is taken</extracomment>
        <translation>Another field here already has this name.</translation>
    </message>
    <message id="MSG_SH_INVALID_FIELD_NAME">
        <source>A field name must not be empty or contain any of these characters: \ | / ? &quot; [ ] : ; *</source>
        <extracomment>a field's new name has a character that is not allowed</extracomment>
        <translation>A field name must not be empty or contain any of these characters: \ | / ? &quot; [ ] : ; *</translation>
    </message>
    <message id="MSG_SH_HILITE_SCANTY">
        <source>Few characters</source>
        <extracomment>highlight level of uncertain characters</extracomment>
        <translation>Few characters</translation>
    </message>
    <message id="MSG_SH_HILITE_STANDARD">
        <source>Standard</source>
        <extracomment>highlight level of uncertain characters</extracomment>
        <translation>Standard</translation>
    </message>
    <message id="MSG_SH_HILITE_THOROUGH">
        <source>Many characters</source>
        <extracomment>highlight level of uncertain characters</extracomment>
        <translation>Many characters</translation>
    </message>
    <message id="MSG_SH_SYMBOLS_SET_CANT_BE_EMPTY">
        <source>The character set must not be empty.</source>
        <extracomment>an own character set of group verification left empty</extracomment>
        <translation>The character set must not be empty.</translation>
    </message>
    <message id="MSG_SH_GROUP_VERIFICATION_CHARSET">
        <source>Characters of Group Verification</source>
        <extracomment>caption of the character table opened from the verification page</extracomment>
        <translation>Characters of Group Verification</translation>
    </message>
</context>
</TS>
