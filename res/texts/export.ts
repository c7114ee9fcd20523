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
        <source>The value of "%1" in record %2 is longer than its dBASE field can hold (its width: %3).</source>
        <extracomment>%1: column; %2: record number; %3: field length</extracomment>
        <translation>The value of "%1" in record %2 is longer than its dBASE field can hold (its width: %3).</translation>
    </message>
    <message id="MSG_EXP_APPEND_COLUMNS_DIFFER">
        <source>The existing file "%1" has other fields than this export, so nothing could be added to it.</source>
        <extracomment>%1: file</extracomment>
        <translation>The existing file "%1" has other fields than this export, so nothing could be added to it.</translation>
    </message>
    <message id="MSG_EXP_APPEND_ENCODING_DIFFERS">
        <source>The existing file "%1" is not written in the encoding of this export (%2), so nothing was added to it.</source>
        <extracomment>%1: file; %2: encoding</extracomment>
        <translation>The existing file "%1" is not written in the encoding of this export (%2), so nothing was added to it.</translation>
    </message>
    <message id="MSG_EXP_APPEND_RECORD_COUNT_DIFFERS">
        <source>The existing file "%1" holds other records than its header counts, so nothing was added to it.</source>
        <extracomment>%1: file</extracomment>
        <translation>The existing file "%1" holds other records than its header counts, so nothing was added to it.</translation>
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
    <message id="MSG_EXP_FOLDER_BUSY">
        <source>Another export is still writing into the folder "%1". Export again when it has finished.</source>
        <extracomment>%1: folder</extracomment>
        <translation>Another export is still writing into the folder "%1". Export again when it has finished.</translation>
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
    <message id="MSG_EXP_WEB_BAD_ADDRESS">
        <extracomment>%1 the address as set; %2 nothing</extracomment>
        <source>The web-service address &quot;%1&quot; is not an address the export can use.%2</source>
        <translation>The web-service address &quot;%1&quot; is not an address the export can use.%2</translation>
    </message>
    <message id="MSG_EXP_WEB_NOT_HTTPS">
        <extracomment>%1 the server; %2 nothing</extracomment>
        <source>The web service on %1 is not reached over HTTPS. The export sends nothing over plain http; please give the service's https:// address.%2</source>
        <translation>The web service on %1 is not reached over HTTPS. The export sends nothing over plain http; please give the service's https:// address.%2</translation>
    </message>
    <message id="MSG_EXP_WEB_CANNOT_CONNECT">
        <extracomment>%1 the server; %2 what the connection said</extracomment>
        <source>The web service on %1 cannot be reached: %2</source>
        <translation>The web service on %1 cannot be reached: %2</translation>
    </message>
    <message id="MSG_EXP_WEB_UNTRUSTED">
        <extracomment>%1 the server; %2 why the certificate was refused</extracomment>
        <source>The web service on %1 showed a certificate that is not trusted, so nothing was sent: %2. Name a certificate file in the connection settings if the service uses its own certificate authority.</source>
        <translation>The web service on %1 showed a certificate that is not trusted, so nothing was sent: %2. Name a certificate file in the connection settings if the service uses its own certificate authority.</translation>
    </message>
    <message id="MSG_EXP_WEB_BAD_ANSWER">
        <extracomment>%1 the server; %2 the part of the answer</extracomment>
        <source>The web service on %1 gave an answer the export does not understand (%2).</source>
        <translation>The web service on %1 gave an answer the export does not understand (%2).</translation>
    </message>
    <message id="MSG_EXP_WEB_REDIRECTED">
        <extracomment>%1 the server; %2 where it sent the request</extracomment>
        <source>The web service on %1 sent the request on to %2. The export follows no redirection, so that no credential leaves for another address; please give the service's own address.</source>
        <translation>The web service on %1 sent the request on to %2. The export follows no redirection, so that no credential leaves for another address; please give the service's own address.</translation>
    </message>
    <message id="MSG_EXP_WEB_LOGIN_REFUSED">
        <extracomment>%1 the server; %2 the HTTP status</extracomment>
        <source>The web service on %1 refused the user name and password (%2). Please check them in the connection settings.</source>
        <translation>The web service on %1 refused the user name and password (%2). Please check them in the connection settings.</translation>
    </message>
    <message id="MSG_EXP_WEB_SERVER_ERROR">
        <extracomment>%1 the server; %2 the HTTP status</extracomment>
        <source>The web service on %1 answered with an error (HTTP status %2).</source>
        <translation>The web service on %1 answered with an error (HTTP status %2).</translation>
    </message>
    <message id="MSG_EXP_WEB_FOREIGN_ADDRESS">
        <extracomment>%1 the server; %2 the address</extracomment>
        <source>The web service on %1 gave the address &quot;%2&quot;, which is not on that server. The export does not go there.</source>
        <translation>The web service on %1 gave the address &quot;%2&quot;, which is not on that server. The export does not go there.</translation>
    </message>
    <message id="MSG_EXP_WEB_BAD_CERTIFICATE_FILE">
        <extracomment>%1 the server; %2 the file</extracomment>
        <source>The certificate file &quot;%2&quot; for the web service on %1 is not a readable certificate file.</source>
        <translation>The certificate file &quot;%2&quot; for the web service on %1 is not a readable certificate file.</translation>
    </message>
    <message id="MSG_EXP_WEB_NOT_CONFIRMED">
        <extracomment>%1 the server; %2 the file name</extracomment>
        <source>The web service on %1 did not confirm the file &quot;%2&quot; with its values, so the document is not marked exported.</source>
        <translation>The web service on %1 did not confirm the file &quot;%2&quot; with its values, so the document is not marked exported.</translation>
    </message>
    <message id="MSG_EXP_WEB_LIBRARY_GONE">
        <extracomment>%1 the server; %2 the library's identifier</extracomment>
        <source>The web service on %1 has no library &quot;%2&quot; any more. Please choose the library again in the export settings.</source>
        <translation>The web service on %1 has no library &quot;%2&quot; any more. Please choose the library again in the export settings.</translation>
    </message>
    <message id="MSG_EXP_WEB_DOCUMENT_FAILED">
        <extracomment>%1 the document; %2 the reason</extracomment>
        <source>The document &quot;%1&quot; was not exported: %2 The documents exported before it stay marked exported.</source>
        <translation>The document &quot;%1&quot; was not exported: %2 The documents exported before it stay marked exported.</translation>
    </message>
    <message id="MSG_EXP_WEB_NO_PAGES">
        <extracomment>%1 the document</extracomment>
        <source>The document &quot;%1&quot; has no pages, so there is no file to upload.</source>
        <translation>The document &quot;%1&quot; has no pages, so there is no file to upload.</translation>
    </message>
    <message id="MSG_EXP_WEB_NO_ADDRESS">
        <source>The web-service export has no server address. Please give it in the export settings.</source>
        <translation>The web-service export has no server address. Please give it in the export settings.</translation>
    </message>
    <message id="MSG_EXP_WEB_NO_LIBRARY">
        <source>The web-service export has no library chosen. Please connect and choose one in the export settings.</source>
        <translation>The web-service export has no library chosen. Please connect and choose one in the export settings.</translation>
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
        <source>The value of the field "%2" in document %1 is longer than its column takes (its width: %3). Nothing was exported.</source>
        <extracomment>%1: document; %2: field; %3: length</extracomment>
        <translation>The value of the field "%2" in document %1 is longer than its column takes (its width: %3). Nothing was exported.</translation>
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
    <message id="MSG_EXP_DB_KEY_HELD_BY_ANOTHER">
        <source>Document %1 cannot be written into the table "%2": the table holds a row under its key %3 that was not exported for it (a document of another project, or a row written otherwise). The row is left as it is. Nothing was exported.</source>
        <extracomment>%1: document; %2: table; %3: the document's number</extracomment>
        <translation>Document %1 cannot be written into the table "%2": the table holds a row under its key %3 that was not exported for it (a document of another project, or a row written otherwise). The row is left as it is. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_DB_TABLE_IS_LEDGER">
        <source>The table "%1" is where the export notes which documents it wrote: a document definition of that name cannot be exported into the database. Rename the definition.</source>
        <extracomment>%1: table</extracomment>
        <translation>The table "%1" is where the export notes which documents it wrote: a document definition of that name cannot be exported into the database. Rename the definition.</translation>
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
    <message id="MSG_EXP_FOLDER_IS_LINK">
        <source>The export does not write through the link "%1".</source>
        <extracomment>%1: a folder below the export folder that is a symbolic link</extracomment>
        <translation>The export does not write through the link "%1".</translation>
    </message>
    <message id="MSG_EXP_APPEND_ONE_IMAGE_FORMAT">
        <source>"%1" exists and its format holds one image: pages cannot be added to it. Please choose TIFF or PDF, or another existing-file action. It was left as it was.</source>
        <extracomment>%1: path of the existing file</extracomment>
        <translation>"%1" exists and its format holds one image: pages cannot be added to it. Please choose TIFF or PDF, or another existing-file action. It was left as it was.</translation>
    </message>
    <message id="MSG_EXP_APPEND_FILE_CHANGED">
        <source>"%1" was changed while pages were being added to it: nothing was written, and it keeps what the other change gave it. Please export again.</source>
        <extracomment>%1: path of the file pages were added to</extracomment>
        <translation>"%1" was changed while pages were being added to it: nothing was written, and it keeps what the other change gave it. Please export again.</translation>
    </message>
    <message id="MSG_EXP_CANCELLED_AT_EXISTING_FILE">
        <source>The export was canceled at "%1", which is there already: nothing was written and nothing was marked exported.</source>
        <extracomment>%1: path of the file that was there</extracomment>
        <translation>The export was canceled at "%1", which is there already: nothing was written and nothing was marked exported.</translation>
    </message>
    <message id="MSG_EXP_SCRIPT_EMPTY">
        <source>The export script is empty: it would send nothing and still mark every document exported. Write the script with Edit.</source>
        <translation>The export script is empty: it would send nothing and still mark every document exported. Write the script with Edit.</translation>
    </message>
    <message id="MSG_EXP_DBF_VALUE_NOT_OF_FIELD_TYPE">
        <source>The value of "%1" in record %2 does not fit the field of type %3 that the existing dBASE file has for it, so nothing was added to the file.</source>
        <extracomment>%1: column; %2: record number; %3: dBASE field type (D date, N number, L logical)</extracomment>
        <translation>The value of "%1" in record %2 does not fit the field of type %3 that the existing dBASE file has for it, so nothing was added to the file.</translation>
    </message>
    <message id="MSG_EXP_TARGET_IS_LINK">
        <source>The export file "%1" is a symbolic link. The export writes through no link, so that no file elsewhere is replaced or left stale: remove the link or name another file. Nothing was exported.</source>
        <extracomment>%1: path of the export file</extracomment>
        <translation>The export file "%1" is a symbolic link. The export writes through no link, so that no file elsewhere is replaced or left stale: remove the link or name another file. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_DB_BUSY">
        <source>The database "%1" is still being written by another export (waited: %2 s). Export again when it has finished. Nothing was exported.</source>
        <extracomment>%1: database; %2: seconds waited</extracomment>
        <translation>The database "%1" is still being written by another export (waited: %2 s). Export again when it has finished. Nothing was exported.</translation>
    </message>
    <message id="MSG_EXP_WAITING_FOR_TARGET">
        <source>Waiting for "%1", which another export is still writing (%2 s).</source>
        <extracomment>progress text; %1: folder or database; %2: seconds waited</extracomment>
        <translation>Waiting for "%1", which another export is still writing (%2 s).</translation>
    </message>
    <message id="MSG_EXP_EXPORTED_MEANWHILE">
        <source>%1 of the documents were exported meanwhile by another program or station on the project and were not written again.</source>
        <extracomment>%1: number of documents</extracomment>
        <translation>%1 of the documents were exported meanwhile by another program or station on the project and were not written again.</translation>
    </message>
</context>
</TS>
