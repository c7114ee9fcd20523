<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_EN_EMPTY_NAME">
        <source>The name must not be empty.</source>
        <translation>The name must not be empty.</translation>
    </message>
    <message id="MSG_EN_BAD_CHARACTER_IN_NAME">
        <source>The name must not contain the character "%1".</source>
        <extracomment>%1: the character that is not allowed</extracomment>
        <translation>The name must not contain the character "%1".</translation>
    </message>
    <message id="MSG_EN_NAME_LENGTH_OUT_OF_RANGE">
        <source>The name must not be longer than %1 characters.</source>
        <extracomment>%1: greatest number of characters</extracomment>
        <translation>The name must not be longer than %1 characters.</translation>
    </message>
    <message id="MSG_SH_CANT_SUGGEST_VALID_NAME">
        <source>No valid name can be suggested from the recognized text.</source>
        <translation>No valid name can be suggested from the recognized text.</translation>
    </message>
    <message id="ERR_SH_DICTIONARY_REFERENCES_NOT_SUPPORTED">
        <source>Dictionary references are not supported in this regular expression.</source>
        <translation>Dictionary references are not supported in this regular expression.</translation>
    </message>
    <message id="MSG_SH_MULTIPLE_SELECTION">
        <source>(multiple values)</source>
        <extracomment>shown when the selected objects have different values</extracomment>
        <translation>(multiple values)</translation>
    </message>
    <message id="MSG_SH_ICR_TEXT">
        <source>ICR</source>
        <extracomment>marks languages that support handprint recognition</extracomment>
        <translation>ICR</translation>
    </message>
    <message id="MSG_SH_INITIALIZING_LOCALES_LIST">
        <source>Preparing the list of languages...</source>
        <extracomment>wait text</extracomment>
        <translation>Preparing the list of languages...</translation>
    </message>
    <message id="MSG_SH_LANUAGE_ENGLISH">
        <source>English (United States)</source>
        <extracomment>display name of English (United States)</extracomment>
        <translation>English (United States)</translation>
    </message>
    <message id="MSG_SH_NO_LIST_SELECTION">
        <source>Please select an item in the list.</source>
        <translation>Please select an item in the list.</translation>
    </message>
    <message id="ERR_SH_DB_PROVIDER_MISSING">
        <source>The database provider "%1" is not installed on this computer.</source>
        <extracomment>%1: provider named in the connection string</extracomment>
        <translation>The database provider "%1" is not installed on this computer.</translation>
    </message>
    <message id="ERR_SH_DB_FILE_NOT_FOUND">
        <source>The database file "%1" does not exist.</source>
        <extracomment>%1: file name</extracomment>
        <translation>The database file "%1" does not exist.</translation>
    </message>
    <message id="ERR_TOOLS_INTERNET_URL_TOO_LONG">
        <source>The internet address is too long.</source>
        <translation>The internet address is too long.</translation>
    </message>
    <message id="ERR_TOOLS_INTERNET_INVALID_URL">
        <source>The internet address is not valid.</source>
        <translation>The internet address is not valid.</translation>
    </message>
    <message id="ERR_TOOLS_INTERNET_UNRECOGNIZED_SCHEME">
        <source>The internet address does not start with a known protocol such as http:// or https://.</source>
        <translation>The internet address does not start with a known protocol such as http:// or https://.</translation>
    </message>
    <message id="ERR_TOOLS_INTERNET_ERROR">
        <source>The internet connection failed (error %1).</source>
        <extracomment>%1: error number</extracomment>
        <translation>The internet connection failed (error %1).</translation>
    </message>
    <message id="MSG_SH_SHELL_COMPUTER">
        <source>Computer</source>
        <extracomment>top of the folder tree: everything the computer holds</extracomment>
        <translation>Computer</translation>
    </message>
    <message id="MSG_SH_SHELL_HOME">
        <source>Home</source>
        <extracomment>the user's home folder in the folder tree</extracomment>
        <translation>Home</translation>
    </message>
    <message id="MSG_SH_SHELL_FILE_SYSTEM">
        <source>File System</source>
        <extracomment>the root folder "/" in the folder tree</extracomment>
        <translation>File System</translation>
    </message>
    <message id="ERR_SH_SHELL_NO_SUCH_ITEM">
        <source>The folder "%1" holds no item "%2".</source>
        <extracomment>%1: folder; %2: name that was looked for in it</extracomment>
        <translation>The folder "%1" holds no item "%2".</translation>
    </message>
    <message id="ERR_SH_SHELL_NOT_A_FOLDER">
        <source>"%1" is not a folder.</source>
        <extracomment>%1: full path</extracomment>
        <translation>"%1" is not a folder.</translation>
    </message>
    <message id="ERR_SH_SHELL_CANT_READ_FOLDER">
        <source>The folder "%1" cannot be read: %2.</source>
        <extracomment>%1: folder; %2: the system's reason</extracomment>
        <translation>The folder "%1" cannot be read: %2.</translation>
    </message>
    <message id="MSG_SH_NEW_FOLDER_PROMPT">
        <source>Name of the new folder in %1:</source>
        <extracomment>asked by Make New Folder of the folder dialog; %1: the folder it goes into</extracomment>
        <translation>Name of the new folder in %1:</translation>
    </message>
    <message id="MSG_SH_NEW_FOLDER_NAME">
        <source>New Folder</source>
        <extracomment>the name Make New Folder proposes</extracomment>
        <translation>New Folder</translation>
    </message>
    <message id="ERR_SH_NEW_FOLDER_NOT_MADE">
        <source>The folder %1 could not be made: %2</source>
        <extracomment>%1: the folder's path, %2: why</extracomment>
        <translation>The folder %1 could not be made: %2</translation>
    </message>
    <message id="ERR_SH_NEW_FOLDER_BAD_NAME">
        <source>"%1" cannot be the name of a folder.</source>
        <extracomment>%1: the name typed</extracomment>
        <translation>"%1" cannot be the name of a folder.</translation>
    </message>
</context>
</TS>
