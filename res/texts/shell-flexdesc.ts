<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_UPDATE_FLEXIBLE_DESCRIPTIONS_DIALOG_CAPTION">
        <source>Update Flexible Descriptions of %1</source>
        <extracomment>%1: definition name</extracomment>
        <translation>Update Flexible Descriptions of %1</translation>
    </message>
    <message id="MSG_SH_SECTION_NAME_COLUMN">
        <source>Section</source>
        <translation>Section</translation>
    </message>
    <message id="MSG_SH_DESCRIPTION_FILE_PATH_COLUMN">
        <source>Description file</source>
        <translation>Description file</translation>
    </message>
    <message id="MSG_SH_LOADED_VERSION_COLUMN">
        <source>Loaded version</source>
        <translation>Loaded version</translation>
    </message>
    <message id="MSG_SH_NEW_VERSION_COLUMN">
        <source>File version</source>
        <translation>File version</translation>
    </message>
    <message id="MSG_SH_UNKNOWN_VERSION">
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message id="MSG_SH_NO_MORLANE">
        <source>No flexible description</source>
        <translation>No flexible description</translation>
    </message>
    <message id="MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH">
        <source>Choose the file of the flexible layout description.</source>
        <translation>Choose the file of the flexible layout description.</translation>
    </message>
    <message id="MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID">
        <source>The flexible layout description file %1 does not exist or cannot be read.</source>
        <extracomment>%1: path</extracomment>
        <translation>The flexible layout description file %1 does not exist or cannot be read.</translation>
    </message>
    <message id="MSG_SH_LOAD_FLEXIBLE_DESCRIPTION">
        <source>Loading flexible layout descriptions...</source>
        <extracomment>status bar text while loading</extracomment>
        <translation>Loading flexible layout descriptions...</translation>
    </message>
    <message id="MSG_SH_FLEXIBLE_DESCRIPTION_FILES_FILTER">
        <source>Flexible layout descriptions</source>
        <extracomment>file dialog filter</extracomment>
        <translation>Flexible layout descriptions</translation>
    </message>
    <message id="MSG_SH_FLEXIBLE_DESCRIPTION_TEXT_FILES_FILTER">
        <source>Flexible layout descriptions as text</source>
        <extracomment>file dialog filter</extracomment>
        <translation>Flexible layout descriptions as text</translation>
    </message>
    <message id="MSG_SH_WIZ_USE_FLEXIBLE_DESCRIPTION">
        <source>Use a &amp;flexible layout description:</source>
        <extracomment>new section wizard check box</extracomment>
        <translation>Use a &amp;flexible layout description:</translation>
    </message>
</context>
</TS>
