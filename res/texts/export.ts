<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_EXP_CODE_PAGE_UNKNOWN">
        <source>The code page %1 is not known on this computer. Please choose another encoding.</source>
        <extracomment>%1: code page number</extracomment>
        <translation>The code page %1 is not known on this computer. Please choose another encoding.</translation>
    </message>
    <message id="MSG_EXP_CHARACTER_NOT_IN_CODE_PAGE">
        <source>The character "%1" cannot be written in the code page %2. Please choose a Unicode encoding.</source>
        <extracomment>%1: the character; %2: code page name</extracomment>
        <translation>The character "%1" cannot be written in the code page %2. Please choose a Unicode encoding.</translation>
    </message>
    <message id="MSG_EXP_EXISTING_FILE_UNREADABLE">
        <source>The existing file "%1" cannot be read as an export file of this kind, so nothing could be added to it.</source>
        <extracomment>%1: file</extracomment>
        <translation>The existing file "%1" cannot be read as an export file of this kind, so nothing could be added to it.</translation>
    </message>
    <message id="MSG_EXP_WRITE_FAILED">
        <source>The file "%1" could not be written: %2. Nothing was exported to it.</source>
        <extracomment>%1: file; %2: reason</extracomment>
        <translation>The file "%1" could not be written: %2. Nothing was exported to it.</translation>
    </message>
    <message id="MSG_EXP_TEXT_VALUE_NOT_WRITABLE">
        <source>The value of "%1" in document %2 contains the cell separator or a line break, which a text file cannot hold. Please export to CSV or choose another separator.</source>
        <extracomment>%1: field; %2: document number</extracomment>
        <translation>The value of "%1" in document %2 contains the cell separator or a line break, which a text file cannot hold. Please export to CSV or choose another separator.</translation>
    </message>
    <message id="MSG_EXP_XML_CHARACTER">
        <source>A value contains the character %1, which XML files cannot hold.</source>
        <extracomment>%1: character code</extracomment>
        <translation>A value contains the character %1, which XML files cannot hold.</translation>
    </message>
    <message id="MSG_EXP_DBF_ENCODING">
        <source>dBASE files cannot be written in UTF-16. Please choose UTF-8 or a code page.</source>
        <translation>dBASE files cannot be written in UTF-16. Please choose UTF-8 or a code page.</translation>
    </message>
    <message id="MSG_EXP_DBF_VALUE_TOO_LONG">
        <source>The value of "%1" in document %2 is longer than the %3 characters a dBASE field can hold.</source>
        <extracomment>%1: field; %2: document number; %3: field length</extracomment>
        <translation>The value of "%1" in document %2 is longer than the %3 characters a dBASE field can hold.</translation>
    </message>
    <message id="MSG_EXP_APPEND_COLUMNS_DIFFER">
        <source>The existing file "%1" has other fields than this export, so nothing could be added to it.</source>
        <extracomment>%1: file</extracomment>
        <translation>The existing file "%1" has other fields than this export, so nothing could be added to it.</translation>
    </message>
    <message id="MSG_EXP_TARGET_NOT_A_FILE">
        <source>"%1" exists and is not a file.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" exists and is not a file.</translation>
    </message>
    <message id="MSG_EXP_XLS_NOT_SUPPORTED">
        <source>Excel (.xls) files cannot be written on this computer. Please choose CSV or XML.</source>
        <translation>Excel (.xls) files cannot be written on this computer. Please choose CSV or XML.</translation>
    </message>
    <message id="MSG_EXP_FORMAT_NOT_SUPPORTED">
        <source>Data files of the format %1 cannot be written on this computer.</source>
        <extracomment>%1: format number</extracomment>
        <translation>Data files of the format %1 cannot be written on this computer.</translation>
    </message>
    <message id="MSG_EXP_UNKNOWN_LANGUAGE">
        <source>The searchable PDF's text cannot be read in "%1": no such language is known.</source>
        <extracomment>%1: language name</extracomment>
        <translation>The searchable PDF's text cannot be read in "%1": no such language is known.</translation>
    </message>
    <message id="MSG_EXP_FOLDER_MISSING">
        <source>The export folder "%1" does not exist.</source>
        <extracomment>%1: folder</extracomment>
        <translation>The export folder "%1" does not exist.</translation>
    </message>
    <message id="MSG_EXP_IMAGES_TO_DATABASE">
        <source>Page images set to go into a database cannot be written as files.</source>
        <translation>Page images set to go into a database cannot be written as files.</translation>
    </message>
    <message id="MSG_EXP_IMAGE_FORMAT_NOT_AVAILABLE">
        <source>Page images cannot be saved as %1 on this computer.</source>
        <extracomment>%1: format name</extracomment>
        <translation>Page images cannot be saved as %1 on this computer.</translation>
    </message>
    <message id="MSG_EXP_NAME_TEMPLATE_INVALID">
        <source>The file-name template "%1" cannot be used: a tag is unknown or not closed, or the name holds a character file names cannot hold, or a folder where none is allowed.</source>
        <extracomment>%1: template</extracomment>
        <translation>The file-name template "%1" cannot be used: a tag is unknown or not closed, or the name holds a character file names cannot hold, or a folder where none is allowed.</translation>
    </message>
    <message id="MSG_EXP_NOTHING_MAPPED">
        <source>The field mapping of this export leaves every field out, so there is nothing to write. Please map at least one field to a column.</source>
        <translation>The field mapping of this export leaves every field out, so there is nothing to write. Please map at least one field to a column.</translation>
    </message>
    <message id="MSG_EXP_DB_CONNECTION_STRING_INVALID">
        <source>The database connection string cannot be read. Please build it again in the database export settings.</source>
        <translation>The database connection string cannot be read. Please build it again in the database export settings.</translation>
    </message>
    <message id="MSG_EXP_DB_DRIVER_NOT_ALLOWED">
        <source>The database driver "%1" is not one the export uses. Please connect to an SQLite file (QSQLITE) or a PostgreSQL server (QPSQL).</source>
        <extracomment>%1: driver name</extracomment>
        <translation>The database driver "%1" is not one the export uses. Please connect to an SQLite file (QSQLITE) or a PostgreSQL server (QPSQL).</translation>
    </message>
    <message id="MSG_EXP_DB_CANNOT_CONNECT">
        <source>The database %1 cannot be reached: %2</source>
        <extracomment>%1: database file or server and database; %2: the driver's text</extracomment>
        <translation>The database %1 cannot be reached: %2</translation>
    </message>
    <message id="MSG_EXP_DB_STATEMENT_FAILED">
        <source>The database refused the export: %1</source>
        <extracomment>%1: the driver's text</extracomment>
        <translation>The database refused the export: %1</translation>
    </message>
    <message id="MSG_EXP_DB_SCHEMA_MISSING">
        <source>The database has no schema "%1". Please choose a schema in the database export settings.</source>
        <extracomment>%1: schema</extracomment>
        <translation>The database has no schema "%1". Please choose a schema in the database export settings.</translation>
    </message>
    <message id="MSG_EXP_DB_NAME_NOT_QUOTABLE">
        <source>The name "%1" cannot be used for a table or column of the database (it is empty, holds a dot or is too long). Please choose another name.</source>
        <extracomment>%1: the name</extracomment>
        <translation>The name "%1" cannot be used for a table or column of the database (it is empty, holds a dot or is too long). Please choose another name.</translation>
    </message>
    <message id="MSG_EXP_DB_TABLE_MISSING">
        <source>The database has no table "%1". Please prepare the database in the database export settings.</source>
        <extracomment>%1: table</extracomment>
        <translation>The database has no table "%1". Please prepare the database in the database export settings.</translation>
    </message>
    <message id="MSG_EXP_DB_COLUMN_MISSING">
        <source>The table "%1" has no column "%2" for the field "%3". Please prepare the database or change the field mapping.</source>
        <extracomment>%1: table; %2: column; %3: field</extracomment>
        <translation>The table "%1" has no column "%2" for the field "%3". Please prepare the database or change the field mapping.</translation>
    </message>
    <message id="MSG_EXP_DB_VALUE_TOO_LONG">
        <source>The value of the field "%2" in document %1 is longer than its column takes (%3 characters). Nothing was exported.</source>
        <extracomment>%1: document; %2: field; %3: length</extracomment>
        <translation>The value of the field "%2" in document %1 is longer than its column takes (%3 characters). Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_DB_VALUE_NOT_NUMBER">
        <source>The value of the field "%2" in document %1 is not a whole number, which its column takes. Nothing was exported.</source>
        <extracomment>%1: document; %2: field</extracomment>
        <translation>The value of the field "%2" in document %1 is not a whole number, which its column takes. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_DB_ROW_FAILED">
        <source>Document %1 could not be written into the database: %2. Nothing was exported.</source>
        <extracomment>%1: document; %2: the driver's text</extracomment>
        <translation>Document %1 could not be written into the database: %2. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_DB_COMMIT_FAILED">
        <source>The database did not keep the export: %1. Nothing was exported.</source>
        <extracomment>%1: the driver's text</extracomment>
        <translation>The database did not keep the export: %1. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_SCRIPT_REFUSED">
        <source>The export script cannot run:
%1</source>
        <extracomment>%1: the script check's messages, one a line</extracomment>
        <translation>The export script cannot run:
%1</translation>
    </message>
    <message id="MSG_EXP_SCRIPT_FAILED">
        <source>The export script failed on document %1: %2. Nothing was marked exported.</source>
        <extracomment>%1: document; %2: reason</extracomment>
        <translation>The export script failed on document %1: %2. Nothing was marked exported.</translation>
    </message>
    <message id="MSG_EXP_SCRIPT_TIMED_OUT">
        <source>it ran longer than scripts may run</source>
        <translation>it ran longer than scripts may run</translation>
    </message>
    <message id="MSG_EXP_SCRIPT_DOCUMENT_REFUSED">
        <source>The export script refused document %1. Nothing was marked exported.</source>
        <extracomment>%1: document</extracomment>
        <translation>The export script refused document %1. Nothing was marked exported.</translation>
    </message>
</context>
</TS>
