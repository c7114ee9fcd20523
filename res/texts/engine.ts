<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_EN_NO_BLOCK_READER">
        <source>Fields cannot be read again: recognition is not available in this program.</source>
        <translation>Fields cannot be read again: recognition is not available in this program.</translation>
    </message>
    <message id="ERR_EN_NO_IMAGE_ANALYZER">
        <source>The page image cannot be analyzed: image analysis is not available in this program.</source>
        <translation>The page image cannot be analyzed: image analysis is not available in this program.</translation>
    </message>
    <message id="ERR_EN_PROJECT_FILE_NOT_FOUND">
        <source>The project file "%1" does not exist.</source>
        <extracomment>%1: path of the project file</extracomment>
        <translation>The project file "%1" does not exist.</translation>
    </message>
    <message id="ERR_EN_CANT_READ_PROJECT_FILE">
        <source>The project file "%1" cannot be read: %2</source>
        <extracomment>%1: path, %2: reason</extracomment>
        <translation>The project file "%1" cannot be read: %2</translation>
    </message>
    <message id="ERR_EN_NOT_A_PROJECT_FILE">
        <source>"%1" is not a Quorvant project file.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is not a Quorvant project file.</translation>
    </message>
    <message id="ERR_EN_PROJECT_FILE_DAMAGED">
        <source>The project "%1" is damaged and cannot be opened. It has not been changed.</source>
        <extracomment>%1: the project file's path, or the project's address on the processing server</extracomment>
        <translation>The project "%1" is damaged and cannot be opened. It has not been changed.</translation>
    </message>
    <message id="ERR_EN_PROJECT_FOREIGN_OBJECTS">
        <source>The project file "%1" holds database objects that this program did not make, which could change or delete its data: %2. None of them was run, and the file has not been changed.</source>
        <extracomment>%1: path, %2: the objects, each its kind (trigger, view, index, table) and name</extracomment>
        <translation>The project file "%1" holds database objects that this program did not make, which could change or delete its data: %2. None of them was run, and the file has not been changed.</translation>
    </message>
    <message id="ERR_EN_PROJECT_SCHEMA_CHANGED">
        <source>The project "%1" is damaged and cannot be opened: its %2 is not as this program makes it. It has not been changed.</source>
        <extracomment>%1: path, %2: the objects, each its kind (table, index) and name</extracomment>
        <translation>The project "%1" is damaged and cannot be opened: its %2 is not as this program makes it. It has not been changed.</translation>
    </message>
    <message id="ERR_EN_PAGE_IMAGE_MISSING">
        <source>The page "%1" of the document "%2" names an image that is not in the project "%3": the project is damaged there. Nothing has been changed.</source>
        <extracomment>%1: page name, %2: document name, %3: the project's path or address</extracomment>
        <translation>The page "%1" of the document "%2" names an image that is not in the project "%3": the project is damaged there. Nothing has been changed.</translation>
    </message>
    <message id="ERR_EN_PROJECT_VERSION_UNSUPPORTED">
        <source>The project file "%1" has version %2, which this program cannot open.</source>
        <extracomment>%1: path, %2: version</extracomment>
        <translation>The project file "%1" has version %2, which this program cannot open.</translation>
    </message>
    <message id="ERR_EN_BAD_SERVER_ADDRESS">
        <source>"%1" is no server address: a server is addressed as postgresql://host[:port]/database, a project on it as that address followed by /project name (a # or ? in the name written as %23 or %3F).</source>
        <extracomment>%1: what may be shown of the address given (never its user part, options or anything that could hold a password)</extracomment>
        <translation>"%1" is no server address: a server is addressed as postgresql://host[:port]/database, a project on it as that address followed by /project name (a # or ? in the name written as %23 or %3F).</translation>
    </message>
    <message id="ERR_EN_NO_SERVER_ADDRESS">
        <source>The text given is no server address: a server is addressed as postgresql://host[:port]/database, a project on it as that address followed by /project name.</source>
        <extracomment>The text is not repeated: a part of it could hold a password, or be taken for an address</extracomment>
        <translation>The text given is no server address: a server is addressed as postgresql://host[:port]/database, a project on it as that address followed by /project name.</translation>
    </message>
    <message id="ERR_EN_SERVER_ADDRESS_PASSWORD">
        <source>A password is written into the server address: an address never holds one, as it is shown and kept wherever the address is. Give the address without it; the password is asked for, or read from where it is kept apart.</source>
        <extracomment>No part of the address is repeated</extracomment>
        <translation>A password is written into the server address: an address never holds one, as it is shown and kept wherever the address is. Give the address without it; the password is asked for, or read from where it is kept apart.</translation>
    </message>
    <message id="ERR_EN_SERVER_ADDRESS_OPTIONS">
        <source>The server address "%1" carries options after "?", which the program does not take: give the address without them.</source>
        <extracomment>%1: the address without its options</extracomment>
        <translation>The server address "%1" carries options after "?", which the program does not take: give the address without them.</translation>
    </message>
    <message id="ERR_EN_PROJECT_SCHEMA_TOO_NEW">
        <source>The project file "%1" was written by a newer version of this program (data format %2; this version reads formats up to %3). It has not been changed.</source>
        <extracomment>%1: path, %2: data format of the file, %3: newest data format this program reads</extracomment>
        <translation>The project file "%1" was written by a newer version of this program (data format %2; this version reads formats up to %3). It has not been changed.</translation>
    </message>
    <message id="ERR_EN_PROJECT_UPGRADE_FAILED">
        <source>The project file "%1" could not be brought up to date: %2 It has not been changed.</source>
        <extracomment>%1: path, %2: reason</extracomment>
        <translation>The project file "%1" could not be brought up to date: %2 It has not been changed.</translation>
    </message>
    <message id="ERR_EN_DEFINITION_DAMAGED">
        <source>A document definition in the project is damaged (%1).</source>
        <extracomment>%1: the damaged stored value</extracomment>
        <translation>A document definition in the project is damaged (%1).</translation>
    </message>
    <message id="ERR_EN_LANGUAGE_NAME_TAKEN">
        <source>A recognition language named "%1" exists already. Choose another name.</source>
        <extracomment>%1: the name asked for</extracomment>
        <translation>A recognition language named "%1" exists already. Choose another name.</translation>
    </message>
    <message id="ERR_EN_USER_LANGUAGES_TOO_LARGE">
        <source>The recognition languages of the document definition "%1" would be too large to keep. Remove languages or words first.</source>
        <extracomment>%1: the definition's name</extracomment>
        <translation>The recognition languages of the document definition "%1" would be too large to keep. Remove languages or words first.</translation>
    </message>
    <message id="ERR_EN_BAD_OCCURRENCE_COUNT">
        <source>%1 is not a possible number of occurrences.</source>
        <extracomment>%1: the count given</extracomment>
        <translation>%1 is not a possible number of occurrences.</translation>
    </message>
    <message id="ERR_EN_PROJECT_EXISTS">
        <source>A project file "%1" already exists.</source>
        <extracomment>%1: path</extracomment>
        <translation>A project file "%1" already exists.</translation>
    </message>
    <message id="ERR_EN_CANT_CREATE_PROJECT">
        <source>The project "%1" cannot be created.</source>
        <extracomment>%1: path</extracomment>
        <translation>The project "%1" cannot be created.</translation>
    </message>
    <message id="ERR_EN_INVALID_PROJECT_NAME">
        <source>"%1" cannot be used as a project name.</source>
        <extracomment>%1: the name</extracomment>
        <translation>"%1" cannot be used as a project name.</translation>
    </message>
    <message id="ERR_EN_PROJECT_ON_NETWORK">
        <source>The project "%1" is on a network share. Projects shared by several stations belong on a processing server.</source>
        <extracomment>%1: path</extracomment>
        <translation>The project "%1" is on a network share. Projects shared by several stations belong on a processing server.</translation>
    </message>
    <message id="ERR_EN_DATABASE_ERROR">
        <source>The project "%1" could not be read or written: %2</source>
        <extracomment>%1: project, %2: database message</extracomment>
        <translation>The project "%1" could not be read or written: %2</translation>
    </message>
    <message id="ERR_EN_PROJECT_NOT_OPEN">
        <source>No project is open.</source>
        <translation>No project is open.</translation>
    </message>
    <message id="ERR_EN_BAD_CLASSIFICATION_FILE">
        <source>%1 is not a classification file.</source>
        <translation>%1 is not a classification file.</translation>
    </message>
    <message id="ERR_EN_OBJECT_DELETED">
        <source>The object has been deleted.</source>
        <translation>The object has been deleted.</translation>
    </message>
    <message id="ERR_EN_TOO_MANY_EXPORT_PROFILES">
        <source>A document definition keeps at most %1 export profiles.</source>
        <extracomment>%1: the largest number of profiles</extracomment>
        <translation>A document definition keeps at most %1 export profiles.</translation>
    </message>
    <message id="ERR_EN_TOO_MANY_INSTANCES">
        <source>"%1" occurs as often as it may: %2 at most.</source>
        <extracomment>%1: node name, %2: most instances</extracomment>
        <translation>"%1" occurs as often as it may: %2 at most.</translation>
    </message>
    <message id="ERR_EN_TOO_FEW_INSTANCES">
        <source>"%1" occurs as seldom as it may: %2 at least.</source>
        <extracomment>%1: node name, %2: fewest instances</extracomment>
        <translation>"%1" occurs as seldom as it may: %2 at least.</translation>
    </message>
    <message id="ERR_EN_VALUE_REQUIRED">
        <source>A value is required.</source>
        <translation>A value is required.</translation>
    </message>
    <message id="ERR_EN_NOT_A_NUMBER">
        <source>"%1" is not a number.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not a number.</translation>
    </message>
    <message id="ERR_EN_NOT_AN_AMOUNT">
        <source>"%1" is not an amount of money.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not an amount of money.</translation>
    </message>
    <message id="ERR_EN_NOT_A_DATE">
        <source>"%1" is not a date.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not a date.</translation>
    </message>
    <message id="ERR_EN_TOO_MANY_DECIMALS">
        <source>At most %1 digits may follow the decimal separator.</source>
        <extracomment>%1: number of digits</extracomment>
        <translation>At most %1 digits may follow the decimal separator.</translation>
    </message>
    <message id="ERR_EN_VALUE_TOO_LONG">
        <source>The value's length is %1, more than the %2 allowed.</source>
        <extracomment>%1: characters in the value, %2: the most allowed</extracomment>
        <translation>The value's length is %1, more than the %2 allowed.</translation>
    </message>
    <message id="ERR_EN_VALUE_NOT_MATCHING">
        <source>"%1" is not written as the field expects.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not written as the field expects.</translation>
    </message>
    <message id="ERR_EN_VALUE_NOT_ALLOWED">
        <source>"%1" is not one of the values allowed here.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not one of the values allowed here.</translation>
    </message>
    <message id="ERR_EN_NOT_AN_INTEGER">
        <source>"%1" is not a whole number.</source>
        <extracomment>%1: the text</extracomment>
        <translation>"%1" is not a whole number.</translation>
    </message>
    <message id="ERR_EN_VALUE_BELOW_MINIMUM">
        <source>The value is less than %1.</source>
        <extracomment>%1: the smallest value allowed</extracomment>
        <translation>The value is less than %1.</translation>
    </message>
    <message id="ERR_EN_VALUE_ABOVE_MAXIMUM">
        <source>The value is greater than %1.</source>
        <extracomment>%1: the greatest value allowed</extracomment>
        <translation>The value is greater than %1.</translation>
    </message>
    <message id="ERR_EN_DATE_TOO_EARLY">
        <source>The date is earlier than %1.</source>
        <extracomment>%1: the earliest date allowed</extracomment>
        <translation>The date is earlier than %1.</translation>
    </message>
    <message id="ERR_EN_DATE_TOO_LATE">
        <source>The date is later than %1.</source>
        <extracomment>%1: the latest date allowed</extracomment>
        <translation>The date is later than %1.</translation>
    </message>
    <message id="ERR_EN_SETTING_TOO_LONG">
        <source>A setting may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>A setting may have at most %1 characters.</translation>
    </message>
    <message id="MSG_EN_HELD_BY_ANOTHER_PROGRAM">
        <source>another program that has the project file open</source>
        <extracomment>who holds a batch, document or definition of a project file for writing</extracomment>
        <translation>another program that has the project file open</translation>
    </message>
    <message id="ERR_EN_OBJECT_LOCKED">
        <source>"%1" is being changed elsewhere.</source>
        <extracomment>%1: object name</extracomment>
        <translation>"%1" is being changed elsewhere.</translation>
    </message>
    <message id="ERR_EN_BATCH_DOCUMENT_WITHOUT_PAGES">
        <source>Document "%1" has no pages.</source>
        <translation>Document "%1" has no pages.</translation>
    </message>
    <message id="ERR_EN_BATCH_DOCUMENT_ASSEMBLY_DAMAGED">
        <source>Document "%1": its stored assembling errors are damaged or too long to read. Assemble its pages again.</source>
        <extracomment>%1: document</extracomment>
        <translation>Document "%1": its stored assembling errors are damaged or too long to read. Assemble its pages again.</translation>
    </message>
    <message id="ERR_EN_BATCH_DOCUMENT_ERROR">
        <source>Document "%1": %2</source>
        <extracomment>%1: document, %2: the assembling error</extracomment>
        <translation>Document "%1": %2</translation>
    </message>
    <message id="ERR_EN_BATCH_PAGE_ERROR">
        <source>Page "%1" of document "%2": %3</source>
        <extracomment>%1: page, %2: document, %3: the page's error</extracomment>
        <translation>Page "%1" of document "%2": %3</translation>
    </message>
    <message id="ERR_EN_EMPTY_NAME">
        <source>The name must not be empty.</source>
        <translation>The name must not be empty.</translation>
    </message>
    <message id="ERR_EN_PDF_PASSWORD_REQUIRED">
        <source>The PDF file "%1" is protected by a password and was not added.</source>
        <extracomment>%1: path</extracomment>
        <translation>The PDF file "%1" is protected by a password and was not added.</translation>
    </message>
    <message id="ERR_EN_CANT_READ_IMAGE">
        <source>The image file "%1" cannot be read: %2</source>
        <extracomment>%1: path, %2: reason</extracomment>
        <translation>The image file "%1" cannot be read: %2</translation>
    </message>
    <message id="ERR_EN_IMAGE_FILE_EMPTY">
        <source>The image file "%1" is empty.</source>
        <extracomment>%1: path</extracomment>
        <translation>The image file "%1" is empty.</translation>
    </message>
    <message id="ERR_EN_IMAGE_NOT_A_FILE">
        <source>"%1" is not an ordinary file (it is a folder, a pipe or a device) and cannot be imported.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is not an ordinary file (it is a folder, a pipe or a device) and cannot be imported.</translation>
    </message>
    <message id="ERR_EN_IMAGE_TOO_LARGE">
        <source>The image "%1" (%2 × %3 pixels) is larger than the limit of %4 MB.</source>
        <extracomment>%1: file, %2: width, %3: height, %4: limit in MB</extracomment>
        <translation>The image "%1" (%2 × %3 pixels) is larger than the limit of %4 MB.</translation>
    </message>
    <message id="ERR_EN_IMAGE_FILE_TOO_LARGE">
        <source>The image file "%1" (%2 MB) is larger than the limit of %3 MB and was not read.</source>
        <extracomment>%1: path, %2: size in MB, %3: limit in MB</extracomment>
        <translation>The image file "%1" (%2 MB) is larger than the limit of %3 MB and was not read.</translation>
    </message>
    <message id="ERR_EN_STORED_IMAGE_TOO_LARGE">
        <source>The image of "%1" in the project is %2 MB, more than the limit of %3 MB, and was not read.</source>
        <extracomment>%1: the page or image, %2: its size in MB, %3: the limit in MB ("Engine" "ImageAllocationLimitMB")</extracomment>
        <translation>The image of "%1" in the project is %2 MB, more than the limit of %3 MB, and was not read.</translation>
    </message>
    <message id="ERR_EN_IMAGE_TOO_LARGE_TO_STORE">
        <source>The image "%1" (%2 MB) is larger than the limit of %3 MB and was not stored.</source>
        <extracomment>%1: the image, %2: its size in MB, %3: the limit in MB</extracomment>
        <translation>The image "%1" (%2 MB) is larger than the limit of %3 MB and was not stored.</translation>
    </message>
    <message id="ERR_EN_PDF_DAMAGED">
        <source>The PDF file "%1" is damaged and cannot be read.</source>
        <extracomment>%1: path</extracomment>
        <translation>The PDF file "%1" is damaged and cannot be read.</translation>
    </message>
    <message id="ERR_EN_PDF_TOO_MANY_PAGES">
        <source>The PDF file "%1" has %2 pages, more than the limit of %3 pages, and was not added.</source>
        <extracomment>%1: path, %2: its pages, %3: the limit</extracomment>
        <translation>The PDF file "%1" has %2 pages, more than the limit of %3 pages, and was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_PAGES_TOO_LARGE">
        <source>The pages of the PDF file "%1" take more than the limit of %2 MB once drawn; the file was not added.</source>
        <extracomment>%1: path, %2: limit in MB</extracomment>
        <translation>The pages of the PDF file "%1" take more than the limit of %2 MB once drawn; the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_OPEN_TOO_SLOW">
        <source>The PDF file "%1" was not opened within the time its reader may take (seconds: %2); the file was not added.</source>
        <extracomment>%1: path, %2: the bound in seconds ("Engine" "PdfPageTimeLimitSeconds")</extracomment>
        <translation>The PDF file "%1" was not opened within the time its reader may take (seconds: %2); the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_PAGE_TOO_SLOW">
        <source>Page %2 of the PDF file "%1" was not drawn within the time a page may take (seconds: %3); the file was not added.</source>
        <extracomment>%1: path, %2: page number, %3: the bound in seconds ("Engine" "PdfPageTimeLimitSeconds")</extracomment>
        <translation>Page %2 of the PDF file "%1" was not drawn within the time a page may take (seconds: %3); the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_OPEN_TOO_MUCH_MEMORY">
        <source>Opening the PDF file "%1" needs more memory than the image limit of %2 MB allows its reader; the file was not added.</source>
        <extracomment>%1: path, %2: the image limit in MB ("Engine" "ImageAllocationLimitMB")</extracomment>
        <translation>Opening the PDF file "%1" needs more memory than the image limit of %2 MB allows its reader; the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_PAGE_TOO_MUCH_MEMORY">
        <source>Page %2 of the PDF file "%1" needs more memory for its content than the image limit of %3 MB allows; the file was not added.</source>
        <extracomment>%1: path, %2: page number, %3: the image limit in MB ("Engine" "ImageAllocationLimitMB")</extracomment>
        <translation>Page %2 of the PDF file "%1" needs more memory for its content than the image limit of %3 MB allows; the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_READER_ENDED_OPENING">
        <source>The PDF reader ended while it opened "%1" (%2); the file was not added.</source>
        <extracomment>%1: path, %2: how the reader ended (an exit code or a signal)</extracomment>
        <translation>The PDF reader ended while it opened "%1" (%2); the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_READER_ENDED">
        <source>The PDF reader ended while it drew page %2 of "%1" (%3); the file was not added.</source>
        <extracomment>%1: path, %2: page number, %3: how the reader ended (an exit code or a signal)</extracomment>
        <translation>The PDF reader ended while it drew page %2 of "%1" (%3); the file was not added.</translation>
    </message>
    <message id="ERR_EN_PDF_READER_MISSING">
        <source>The PDF reader of this program, "%1", cannot be started (%2): PDF files cannot be added.</source>
        <extracomment>%1: the reader program's path, %2: reason</extracomment>
        <translation>The PDF reader of this program, "%1", cannot be started (%2): PDF files cannot be added.</translation>
    </message>
    <message id="ERR_EN_IMAGE_TOO_MANY_PAGES">
        <source>The image file "%1" has more pages than the limit of %3 (pages: %2) and was not added.</source>
        <extracomment>%1: path, %2: its pages, %3: the limit</extracomment>
        <translation>The image file "%1" has more pages than the limit of %3 (pages: %2) and was not added.</translation>
    </message>
    <message id="ERR_EN_READING_STOPPED">
        <source>The reading of "%1" was stopped.</source>
        <extracomment>%1: path</extracomment>
        <translation>The reading of "%1" was stopped.</translation>
    </message>
    <message id="ERR_EN_CANT_SAVE_IMAGE">
        <source>The image cannot be saved to "%1": %2</source>
        <extracomment>%1: path, %2: reason</extracomment>
        <translation>The image cannot be saved to "%1": %2</translation>
    </message>
    <message id="ERR_EN_IMPORT_FAILED">
        <source>The import failed: %1</source>
        <extracomment>%1: reason</extracomment>
        <translation>The import failed: %1</translation>
    </message>
    <message id="ERR_EN_SEPARATION_NOT_AVAILABLE">
        <source>Documents cannot be separated by separator pages here: nothing to read separator pages with is installed.</source>
        <translation>Documents cannot be separated by separator pages here: nothing to read separator pages with is installed.</translation>
    </message>
    <message id="ERR_EN_DEFINITION_FILE_KIND_NOT_SUPPORTED">
        <source>Document definitions of this kind of file cannot be imported; choose a definition file of this program (*.qvdot).</source>
        <translation>Document definitions of this kind of file cannot be imported; choose a definition file of this program (*.qvdot).</translation>
    </message>
    <message id="ERR_EN_SECTION_SOURCE_NOT_A_FILE">
        <source>"%1" is not a project file: sections are taken from a regular file only.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is not a project file: sections are taken from a regular file only.</translation>
    </message>
    <message id="ERR_EN_SECTION_SOURCE_IS_OPEN_PROJECT">
        <source>"%1" is the open project itself. Its sections are listed without choosing a file.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is the open project itself. Its sections are listed without choosing a file.</translation>
    </message>
    <message id="ERR_EN_SECTION_SOURCE_TOO_BIG">
        <source>"%1" holds more than a section can be taken from. Nothing was imported.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" holds more than a section can be taken from. Nothing was imported.</translation>
    </message>
    <message id="ERR_EN_NOT_A_DEFINITION_FILE">
        <source>"%1" is not a Quorvant definition file.</source>
        <extracomment>%1: path of the file chosen for import</extracomment>
        <translation>"%1" is not a Quorvant definition file.</translation>
    </message>
    <message id="ERR_EN_DEFINITION_FILE_DAMAGED">
        <source>The definition file "%1" is damaged and cannot be read. It has not been changed.</source>
        <extracomment>%1: path of the file chosen for import</extracomment>
        <translation>The definition file "%1" is damaged and cannot be read. It has not been changed.</translation>
    </message>
    <message id="ERR_EN_DEFINITION_FILE_NOT_FOUND">
        <source>The definition file "%1" does not exist.</source>
        <extracomment>%1: path of the file chosen for import</extracomment>
        <translation>The definition file "%1" does not exist.</translation>
    </message>
    <message id="ERR_EN_DEFINITION_FILE_EMPTY">
        <source>"%1" holds no document definition.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" holds no document definition.</translation>
    </message>
    <message id="MSG_EN_DEFINITION_IMPORTED">
        <source>Document definition "%1" imported.</source>
        <extracomment>%1: definition name</extracomment>
        <translation>Document definition "%1" imported.</translation>
    </message>
    <message id="ERR_EN_FILE_EXISTS">
        <source>"%1" exists already.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" exists already.</translation>
    </message>
    <message id="ERR_EN_IMPORT_TARGET_DELETED">
        <source>"%1" was deleted while images were being added to it. The import stopped; %2 file(s) were not added.</source>
        <extracomment>%1: name of the batch or document, %2: number of files not added</extracomment>
        <translation>"%1" was deleted while images were being added to it. The import stopped; %2 file(s) were not added.</translation>
    </message>
    <message id="MSG_EN_UPLOADING_PROJECT">
        <source>Copying the project to %1…</source>
        <extracomment>%1: the new project's address on the server</extracomment>
        <translation>Copying the project to %1…</translation>
    </message>
    <message id="MSG_EN_WAITING_FOR_SERVER">
        <source>Waiting for the processing server… (Esc gives up the wait)</source>
        <translation>Waiting for the processing server… (Esc gives up the wait)</translation>
    </message>
    <message id="MSG_EN_OPENING_PROJECT">
        <source>Opening the project %1…</source>
        <extracomment>%1: project name</extracomment>
        <translation>Opening the project %1…</translation>
    </message>
    <message id="MSG_EN_SAVING_PROJECT_COPY">
        <source>Saving a copy of the project as %1…</source>
        <extracomment>%1: path of the copy</extracomment>
        <translation>Saving a copy of the project as %1…</translation>
    </message>
    <message id="MSG_EN_CREATING_PROJECT">
        <source>Creating the project %1…</source>
        <extracomment>%1: project name</extracomment>
        <translation>Creating the project %1…</translation>
    </message>
    <message id="MSG_EN_ADDING_IMAGE_FILES">
        <source>Adding image files…</source>
        <translation>Adding image files…</translation>
    </message>
    <message id="MSG_EN_FILE_IMPORTED">
        <source>%1: %2 page(s) added.</source>
        <extracomment>%1: file, %2: page count</extracomment>
        <translation>%1: %2 page(s) added.</translation>
    </message>
    <message id="MSG_EN_PROTECTED_FILE_SKIPPED">
        <source>The protected file "%1" was skipped.</source>
        <extracomment>%1: path</extracomment>
        <translation>The protected file "%1" was skipped.</translation>
    </message>
    <message id="MSG_EN_IMPORT_CANCELLED">
        <source>The import was canceled: %1 file(s) done, %2 left.</source>
        <extracomment>%1: done, %2: left</extracomment>
        <translation>The import was canceled: %1 file(s) done, %2 left.</translation>
    </message>
    <message id="MSG_EN_IMPORT_CANCELLED_IN_FILE">
        <source>The import was canceled: %1 file(s) done, %2 left; the first %3 page(s) of "%4" were stored.</source>
        <extracomment>%1: files done, %2: files left (with the one cut short), %3: its pages stored, %4: that file</extracomment>
        <translation>The import was canceled: %1 file(s) done, %2 left; the first %3 page(s) of "%4" were stored.</translation>
    </message>
    <message id="MSG_EN_IMPORT_FINISHED">
        <source>Import finished: %1 file(s), %2 page(s), %3 error(s).</source>
        <extracomment>%1: files, %2: pages, %3: errors</extracomment>
        <translation>Import finished: %1 file(s), %2 page(s), %3 error(s).</translation>
    </message>
    <message id="ERR_EN_TITLE_TOO_LONG">
        <source>A field's caption may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>A field's caption may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_BLOCK_TEXT_TOO_LONG">
        <source>A block's text may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>A block's text may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_CHECKMARK_TEXT_TOO_LONG">
        <source>The texts of a check mark may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>The texts of a check mark may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_CHECKMARKS_TOO_FEW">
        <source>Check one of the marks.</source>
        <translation>Check one of the marks.</translation>
    </message>
    <message id="ERR_EN_CHECKMARKS_TOO_MANY">
        <source>Too many marks are checked.</source>
        <translation>Too many marks are checked.</translation>
    </message>
    <message id="ERR_EN_SERVICE_SOURCE_NAME_TOO_LONG">
        <source>The name of a service field's registration parameter may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>The name of a service field's registration parameter may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_BLOCK_TEXT_NOT_READ">
        <source>No text could be read in the block's area of the page image.</source>
        <translation>No text could be read in the block's area of the page image.</translation>
    </message>
    <message id="ERR_EN_NOTE_TOO_LONG">
        <source>A field's note may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>A field's note may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_FONT_FACE_TOO_LONG">
        <source>A font name may have at most %1 characters.</source>
        <extracomment>%1: the most characters</extracomment>
        <translation>A font name may have at most %1 characters.</translation>
    </message>
    <message id="ERR_EN_BAD_FONT_SIZE">
        <source>A font size of %1 points is not possible: sizes go from 1 to %2 points.</source>
        <extracomment>%1: the size asked for, %2: the largest size</extracomment>
        <translation>A font size of %1 points is not possible: sizes go from 1 to %2 points.</translation>
    </message>
    <message id="ERR_EN_SERVER_OFFLINE">
        <source>The processing server %1 cannot be reached: %2. The station works offline until the server answers again.</source>
        <extracomment>%1: server, %2: reason</extracomment>
        <translation>The processing server %1 cannot be reached: %2. The station works offline until the server answers again.</translation>
    </message>
    <message id="ERR_EN_SERVER_NO_ANSWER">
        <source>The processing server %1 does not answer: no answer came within its answer time (%2 s). The station works offline until the server answers again.</source>
        <extracomment>%1: server, %2: seconds waited</extracomment>
        <translation>The processing server %1 does not answer: no answer came within its answer time (%2 s). The station works offline until the server answers again.</translation>
    </message>
    <message id="ERR_EN_SERVER_WAIT_GIVEN_UP">
        <source>The wait for the processing server %1 was given up. The station works offline until the server answers again.</source>
        <extracomment>%1: server</extracomment>
        <translation>The wait for the processing server %1 was given up. The station works offline until the server answers again.</translation>
    </message>
    <message id="ERR_EN_SERVER_BUSY">
        <source>The project on the processing server %1 is still waiting for the answer to an earlier request; try again once it has come.</source>
        <extracomment>%1: server</extracomment>
        <translation>The project on the processing server %1 is still waiting for the answer to an earlier request; try again once it has come.</translation>
    </message>
    <message id="ERR_EN_SERVER_PROJECT_NEEDS_UPGRADE">
        <source>The server project "%1" has the data format of an older version of this program (format %2; this version works with format %3). The server brings it up to date when the server's administrator runs its upgrade (scripts/server upgrade, or quorvant-server upgrade where the server is installed). It has not been changed.</source>
        <extracomment>%1: project address, %2: data format of the project, %3: data format of this version</extracomment>
        <translation>The server project "%1" has the data format of an older version of this program (format %2; this version works with format %3). The server brings it up to date when the server's administrator runs its upgrade (scripts/server upgrade, or quorvant-server upgrade where the server is installed). It has not been changed.</translation>
    </message>
    <message id="ERR_EN_SERVER_ERROR">
        <source>The processing server %1 refused the request: %2</source>
        <extracomment>%1: server, %2: the server's message</extracomment>
        <translation>The processing server %1 refused the request: %2</translation>
    </message>
    <message id="ERR_EN_SERVER_TEXT_TOO_LONG">
        <source>The processing server %1 did not store the change: it keeps at most %2 characters in this text.</source>
        <extracomment>%1: server, %2: the most characters the server keeps there</extracomment>
        <translation>The processing server %1 did not store the change: it keeps at most %2 characters in this text.</translation>
    </message>
    <message id="ERR_EN_SERVER_DATA_TOO_LONG">
        <source>The processing server %1 did not store the change: it keeps at most %2 bytes there.</source>
        <extracomment>%1: server, %2: the most bytes the server keeps there</extracomment>
        <translation>The processing server %1 did not store the change: it keeps at most %2 bytes there.</translation>
    </message>
    <message id="ERR_EN_SERVER_NOT_PERMITTED">
        <source>Your role on the processing server does not allow this: %1</source>
        <extracomment>%1: the server's message</extracomment>
        <translation>Your role on the processing server does not allow this: %1</translation>
    </message>
    <message id="ERR_EN_SERVER_LOGIN_REFUSED">
        <source>The processing server %1 refused the login: %2.</source>
        <extracomment>%1: server, %2: why</extracomment>
        <translation>The processing server %1 refused the login: %2.</translation>
    </message>
    <message id="ERR_EN_NO_SERVER_PROJECT">
        <source>The address of the server %1 names no project.</source>
        <extracomment>%1: server</extracomment>
        <translation>The address of the server %1 names no project.</translation>
    </message>
    <message id="ERR_EN_SERVER_PROJECT_NOT_FOUND">
        <source>The project "%1" does not exist on the processing server %2.</source>
        <extracomment>%1: project name, %2: server</extracomment>
        <translation>The project "%1" does not exist on the processing server %2.</translation>
    </message>
    <message id="ERR_EN_SERVER_PROJECT_EXISTS">
        <source>The processing server %2 already has a project named "%1".</source>
        <extracomment>%1: project name, %2: server</extracomment>
        <translation>The processing server %2 already has a project named "%1".</translation>
    </message>
    <message id="ERR_EN_PROJECT_NOT_LOCAL">
        <source>Only a project of this computer can be uploaded to a processing server.</source>
        <translation>Only a project of this computer can be uploaded to a processing server.</translation>
    </message>
    <message id="ERR_EN_TICKET_LIMIT">
        <source>The processing server %1 serves no more stations of this kind at once (its limit: %2).</source>
        <extracomment>%1: server, %2: the limit</extracomment>
        <translation>The processing server %1 serves no more stations of this kind at once (its limit: %2).</translation>
    </message>
    <message id="ERR_EN_TICKET_EXPIRED">
        <source>The station's session on the processing server has expired.</source>
        <translation>The station's session on the processing server has expired.</translation>
    </message>
    <message id="MSG_EN_VERIFY_NO_DEFINITION">
        <source>%1: the document has no definition, so there is nothing in it to verify.</source>
        <extracomment>%1: batch and document name</extracomment>
        <translation>%1: the document has no definition, so there is nothing in it to verify.</translation>
    </message>
    <message id="MSG_EN_VERIFY_NOT_RECOGNIZED">
        <source>%1: the document has not been recognized yet, so there is nothing in it to verify.</source>
        <extracomment>%1: batch and document name</extracomment>
        <translation>%1: the document has not been recognized yet, so there is nothing in it to verify.</translation>
    </message>
    <message id="MSG_EN_VERIFY_SAVE_FAILED">
        <source>%1: the verification results could not be saved and are kept until they can be: %2</source>
        <extracomment>%1: batch name, %2: why</extracomment>
        <translation>%1: the verification results could not be saved and are kept until they can be: %2</translation>
    </message>
    <message id="MSG_EN_UNDO_VERIFICATION">
        <source>Verification</source>
        <extracomment>what Edit ▸ Undo and Redo take back or do again: a verification's results (the documents it stored verified)</extracomment>
        <translation>Verification</translation>
    </message>
    <message id="MSG_EN_VERIFY_ITEM_GONE">
        <source>%1 has been deleted since the task was made.</source>
        <extracomment>%1: name of a batch, document or page</extracomment>
        <translation>%1 has been deleted since the task was made.</translation>
    </message>
    <message id="ERR_EN_TASK_LOST">
        <source>The task is no longer held by this station: its session on the server expired and the task went back to its queue.</source>
        <translation>The task is no longer held by this station: its session on the server expired and the task went back to its queue.</translation>
    </message>
    <message id="ERR_EN_TASK_TAKEN_AWAY">
        <source>The task is no longer held by this station: another station or the administrator took it.</source>
        <translation>The task is no longer held by this station: another station or the administrator took it.</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_CUT">
        <source>the connection to it was cut</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>the connection to it was cut</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_UNKNOWN_HOST">
        <source>the host name in the address is not known</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>the host name in the address is not known</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_NOT_LISTENING">
        <source>no server answers at that address</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>no server answers at that address</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_STARTING_OR_STOPPING">
        <source>it is starting or stopping</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>it is starting or stopping</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_GIVEN_UP">
        <source>the wait for it was given up</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>the wait for it was given up</translation>
    </message>
    <message id="MSG_EN_SERVER_REASON_NO_ANSWER">
        <source>it did not answer in time</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>it did not answer in time</translation>
    </message>
    <message id="MSG_EN_SERVER_LOGIN_WRONG">
        <source>the user name or the password is wrong (the server does not say which)</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>the user name or the password is wrong (the server does not say which)</translation>
    </message>
    <message id="MSG_EN_SERVER_LOGIN_NOT_PERMITTED">
        <source>this user may not log in there</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>this user may not log in there</translation>
    </message>
    <message id="MSG_EN_SERVER_LOGIN_NO_DATABASE">
        <source>it has no database of that name</source>
        <extracomment>completes a sentence about the processing server</extracomment>
        <translation>it has no database of that name</translation>
    </message>
    <message id="ERR_EN_TASK_BATCH_UNREADABLE">
        <source>Task %1 names batch %2, which this station cannot read in the project on the processing server. The task went back to its queue.</source>
        <extracomment>%1: task number, %2: batch number</extracomment>
        <translation>Task %1 names batch %2, which this station cannot read in the project on the processing server. The task went back to its queue.</translation>
    </message>
    <message id="ERR_EN_SERVER_ITEMS_MISSING">
        <source>The project %1 on the processing server does not hold all of these batches and documents; nothing was sent.</source>
        <extracomment>%1: project name on the server</extracomment>
        <translation>The project %1 on the processing server does not hold all of these batches and documents; nothing was sent.</translation>
    </message>
    <message id="ERR_EN_SERVER_WORK_IN_OPEN_TASK">
        <source>These documents already lie in task %1 on the processing server, which is not finished; nothing was sent. Work is sent on from its task, or again once that task is done.</source>
        <extracomment>%1: the number of the open task on the server</extracomment>
        <translation>These documents already lie in task %1 on the processing server, which is not finished; nothing was sent. Work is sent on from its task, or again once that task is done.</translation>
    </message>
    <message id="ERR_EN_NO_SUCH_QUEUE">
        <source>The project on the processing server has no queue for stage %1.</source>
        <extracomment>%1: stage code</extracomment>
        <translation>The project on the processing server has no queue for stage %1.</translation>
    </message>
    <message id="ERR_EN_SERVER_USER_NOT_IN_QUEUE">
        <source>The user chosen for the task (%1) does not work the queue of stage %2 on the processing server.</source>
        <extracomment>%1: user id, %2: stage code</extracomment>
        <translation>The user chosen for the task (%1) does not work the queue of stage %2 on the processing server.</translation>
    </message>
    <message id="ERR_EN_EXCEPTION_TASK_GONE">
        <source>The exception task %1 no longer waits in the exceptions queue: it was deleted or finished, or a station took it. Nothing was changed.</source>
        <extracomment>%1: task id</extracomment>
        <translation>The exception task %1 no longer waits in the exceptions queue: it was deleted or finished, or a station took it. Nothing was changed.</translation>
    </message>
    <message id="ERR_EN_SERVER_NO_USER">
        <source>No user name was given for the processing server.</source>
        <translation>No user name was given for the processing server.</translation>
    </message>
    <message id="ERR_EN_WORKFLOW_STAGE_HAS_TASKS">
        <source>The stage %1 cannot leave the workflow while %2 open tasks wait there. Complete them or send them to another stage first; the workflow was not changed.</source>
        <extracomment>%1: the stage, %2: how many tasks</extracomment>
        <translation>The stage %1 cannot leave the workflow while %2 open tasks wait there. Complete them or send them to another stage first; the workflow was not changed.</translation>
    </message>
    <message id="ERR_EN_REGEXP_SYNTAX">
        <source>The regular expression is not valid: %1.</source>
        <extracomment>%1: what is wrong, as the expression library says it</extracomment>
        <translation>The regular expression is not valid: %1.</translation>
    </message>
    <message id="ERR_EN_REGEXP_TRAILING_BACKSLASH">
        <source>The regular expression ends with a backslash that escapes nothing.</source>
        <translation>The regular expression ends with a backslash that escapes nothing.</translation>
    </message>
    <message id="ERR_EN_REGEXP_BAD_REPEAT">
        <source>A repetition must be written {n}, {n-m}, {n-} or {-}, with n not greater than m.</source>
        <translation>A repetition must be written {n}, {n-m}, {n-} or {-}, with n not greater than m.</translation>
    </message>
    <message id="ERR_EN_REGEXP_UNCLOSED_QUOTE">
        <source>A quoted text of the regular expression has no closing quote.</source>
        <translation>A quoted text of the regular expression has no closing quote.</translation>
    </message>
    <message id="ERR_EN_REGEXP_BAD_REFERENCE">
        <source>A dictionary reference must be written @(name).</source>
        <translation>A dictionary reference must be written @(name).</translation>
    </message>
    <message id="ERR_EN_REGEXP_NESTED_REFERENCE">
        <source>The expression of a dictionary must not refer to another dictionary.</source>
        <translation>The expression of a dictionary must not refer to another dictionary.</translation>
    </message>
    <message id="ERR_EN_REGEXP_TOO_COMPLEX">
        <source>Checking the value against the regular expression takes too long. Please simplify the expression.</source>
        <translation>Checking the value against the regular expression takes too long. Please simplify the expression.</translation>
    </message>
    <message id="ERR_EN_PROFILE_NAME_TAKEN">
        <source>An import profile named "%1" already exists. Please choose another name.</source>
        <extracomment>%1: name</extracomment>
        <translation>An import profile named "%1" already exists. Please choose another name.</translation>
    </message>
    <message id="MSG_EN_DEFAULT_PROJECT_TITLE">
        <source>&lt;Project&gt;</source>
        <extracomment>file-name tag: the project name</extracomment>
        <translation>&lt;Project&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_BATCH_TITLE">
        <source>&lt;Batch&gt;</source>
        <extracomment>file-name tag: the batch name</extracomment>
        <translation>&lt;Batch&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_TEMPLATE_TITLE">
        <source>&lt;Definition&gt;</source>
        <extracomment>file-name tag: the document definition name</extracomment>
        <translation>&lt;Definition&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_IMPORT_SUBFOLDER_VALUE">
        <source>&lt;Import subfolder&gt;</source>
        <extracomment>file-name tag: the subfolder the image came from</extracomment>
        <translation>&lt;Import subfolder&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_SOURCEFILE_VALUE">
        <source>&lt;Source file&gt;</source>
        <extracomment>file-name tag: the source image file name</extracomment>
        <translation>&lt;Source file&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_BARCODE_VALUE">
        <source>&lt;Barcode&gt;</source>
        <extracomment>file-name tag: the barcode value</extracomment>
        <translation>&lt;Barcode&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_BATCH_TYPE_VALUE">
        <source>&lt;Batch type&gt;</source>
        <extracomment>file-name tag: the batch type</extracomment>
        <translation>&lt;Batch type&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_TIME_VALUE">
        <source>&lt;Time&gt;</source>
        <extracomment>file-name tag: the time of the export</extracomment>
        <translation>&lt;Time&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_INDEX_VALUE">
        <source>&lt;Index&gt;</source>
        <extracomment>file-name tag: index field values; must begin with &lt;, end with &gt; and hold no colon</extracomment>
        <translation>&lt;Index&gt;</translation>
    </message>
    <message id="MSG_EN_DEFAULT_REG_PARAM_VALUE">
        <source>&lt;Registration parameter&gt;</source>
        <extracomment>file-name tag: a registration parameter value; must begin with &lt;, end with &gt; and hold no colon</extracomment>
        <translation>&lt;Registration parameter&gt;</translation>
    </message>
    <message id="ERR_EN_UPDATE_SOURCE_NOT_A_FILE">
        <source>"%1" is not a project file: updates are taken from a regular file only.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is not a project file: updates are taken from a regular file only.</translation>
    </message>
    <message id="ERR_EN_UPDATE_SOURCE_IS_OPEN_PROJECT">
        <source>"%1" is the open project itself. Choose the project that holds the updates.</source>
        <extracomment>%1: path</extracomment>
        <translation>"%1" is the open project itself. Choose the project that holds the updates.</translation>
    </message>
    <message id="MSG_EN_UPDATE_DEFINITION_REPLACED">
        <source>Document definition "%1" replaced.</source>
        <extracomment>%1: definition name</extracomment>
        <translation>Document definition "%1" replaced.</translation>
    </message>
    <message id="MSG_EN_UPDATE_DEFINITION_ADDED">
        <source>Document definition "%1" added.</source>
        <extracomment>%1: definition name</extracomment>
        <translation>Document definition "%1" added.</translation>
    </message>
    <message id="MSG_EN_UPDATE_BATCH_TYPE_ADDED">
        <source>Batch type "%1" added.</source>
        <extracomment>%1: batch type name</extracomment>
        <translation>Batch type "%1" added.</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_SCRIPT">
        <source>Script</source>
        <extracomment>rule type title</extracomment>
        <translation>Script</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_REQUIRED">
        <source>Required value</source>
        <extracomment>rule type title</extracomment>
        <translation>Required value</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_COMPARE">
        <source>Comparison of fields</source>
        <extracomment>rule type title</extracomment>
        <translation>Comparison of fields</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_SUM">
        <source>Sum of fields</source>
        <extracomment>rule type title</extracomment>
        <translation>Sum of fields</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_CHECK_DIGIT">
        <source>Check digit</source>
        <extracomment>rule type title</extracomment>
        <translation>Check digit</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_LIST">
        <source>Value from a list</source>
        <extracomment>rule type title</extracomment>
        <translation>Value from a list</translation>
    </message>
    <message id="MSG_EN_RULE_TYPE_CUSTOM_ACTION">
        <source>Custom action</source>
        <extracomment>rule type title</extracomment>
        <translation>Custom action</translation>
    </message>
    <message id="MSG_EN_RULE_REQUIRED">
        <source>"%1" must be filled in.</source>
        <extracomment>%1: field name</extracomment>
        <translation>"%1" must be filled in.</translation>
    </message>
    <message id="MSG_EN_RULE_COMPARE">
        <source>"%1" %2 "%3" does not hold.</source>
        <extracomment>%1: field name, %2: comparison, %3: field name or value</extracomment>
        <translation>"%1" %2 "%3" does not hold.</translation>
    </message>
    <message id="MSG_EN_RULE_SUM">
        <source>"%1" is not the sum of its parts (%2).</source>
        <extracomment>%1: field name, %2: the sum</extracomment>
        <translation>"%1" is not the sum of its parts (%2).</translation>
    </message>
    <message id="MSG_EN_RULE_CHECK_DIGIT">
        <source>The check digit of "%1" is wrong: %2.</source>
        <extracomment>%1: field name, %2: value</extracomment>
        <translation>The check digit of "%1" is wrong: %2.</translation>
    </message>
    <message id="MSG_EN_RULE_LIST">
        <source>"%1" is not one of the allowed values: %2.</source>
        <extracomment>%1: field name, %2: value</extracomment>
        <translation>"%1" is not one of the allowed values: %2.</translation>
    </message>
    <message id="MSG_EN_RULE_SCRIPT">
        <source>Rule "%1" failed.</source>
        <extracomment>%1: rule name</extracomment>
        <translation>Rule "%1" failed.</translation>
    </message>
    <message id="MSG_EN_RULE_NOT_A_NUMBER">
        <source>"%1" is not a number: %2.</source>
        <extracomment>%1: field name, %2: value</extracomment>
        <translation>"%1" is not a number: %2.</translation>
    </message>
    <message id="MSG_EN_RULE_NOT_A_DATE">
        <source>"%1" is not a date: %2.</source>
        <extracomment>%1: field name, %2: value</extracomment>
        <translation>"%1" is not a date: %2.</translation>
    </message>
    <message id="ERR_EN_SCRIPT_FAILED">
        <source>The script of rule "%1" failed at line %2: %3</source>
        <extracomment>%1: rule name, %2: line, %3: the script's error</extracomment>
        <translation>The script of rule "%1" failed at line %2: %3</translation>
    </message>
    <message id="ERR_EN_SCRIPT_MODULE_FAILED">
        <source>The script module "%1" failed at line %2 while rule "%3" ran: %4</source>
        <extracomment>%1: module name, %2: line in the module, %3: rule name, %4: the script's error</extracomment>
        <translation>The script module "%1" failed at line %2 while rule "%3" ran: %4</translation>
    </message>
    <message id="ERR_EN_SCRIPT_MODULE_LANGUAGE">
        <source>The script module "%1" that rule "%2" uses is written in %3, which this program does not run.</source>
        <extracomment>%1: module name, %2: rule name, %3: script language</extracomment>
        <translation>The script module "%1" that rule "%2" uses is written in %3, which this program does not run.</translation>
    </message>
    <message id="ERR_EN_SCRIPT_MODULE_SYNTAX">
        <source>Script module "%1", line %2, column %3: %4</source>
        <extracomment>%1: module name, %2: line, %3: column, %4: the script engine's description of the error</extracomment>
        <translation>Script module "%1", line %2, column %3: %4</translation>
    </message>
    <message id="ERR_EN_SCRIPT_TIMED_OUT">
        <source>The script of rule "%1" ran longer than %2 ms and was stopped.</source>
        <extracomment>%1: rule name, %2: time limit</extracomment>
        <translation>The script of rule "%1" ran longer than %2 ms and was stopped.</translation>
    </message>
    <message id="ERR_EN_SCRIPT_OUT_OF_MEMORY">
        <source>The script of rule "%1" took more than %2 MB of memory and was stopped.</source>
        <extracomment>%1: rule name, %2: memory limit in megabytes</extracomment>
        <translation>The script of rule "%1" took more than %2 MB of memory and was stopped.</translation>
    </message>
    <message id="ERR_EN_SCRIPT_LANGUAGE">
        <source>The script of rule "%1" is written in %2, which this program does not run. It is kept unchanged in the project.</source>
        <extracomment>%1: rule name, %2: script language</extracomment>
        <translation>The script of rule "%1" is written in %2, which this program does not run. It is kept unchanged in the project.</translation>
    </message>
    <message id="ERR_EN_SCRIPT_SYNTAX">
        <source>Line %1, column %2: %3</source>
        <extracomment>%1: line, %2: column, %3: the script engine's description of the error</extracomment>
        <translation>Line %1, column %2: %3</translation>
    </message>
    <message id="ERR_EN_SCRIPT_LANGUAGE_NOT_CHECKED">
        <source>Scripts in %1 cannot be checked or run by this program. Choose JScript to have the script checked.</source>
        <extracomment>%1: script language</extracomment>
        <translation>Scripts in %1 cannot be checked or run by this program. Choose JScript to have the script checked.</translation>
    </message>
    <message id="ERR_EN_RULE_TEST_OTHER_DEFINITION">
        <source>Rule "%1" cannot be tested on this document: the document is not of the rule's document definition.</source>
        <extracomment>%1: rule name</extracomment>
        <translation>Rule "%1" cannot be tested on this document: the document is not of the rule's document definition.</translation>
    </message>
    <message id="ERR_EN_RULE_SETTINGS_DAMAGED">
        <source>The settings of rule "%1" cannot be read; the rule was not checked.</source>
        <extracomment>%1: rule name</extracomment>
        <translation>The settings of rule "%1" cannot be read; the rule was not checked.</translation>
    </message>
    <message id="ERR_EN_RULE_FIELD_MISSING">
        <source>Rule "%1" names the field "%2", which the document definition does not have.</source>
        <extracomment>%1: rule name, %2: field name</extracomment>
        <translation>Rule "%1" names the field "%2", which the document definition does not have.</translation>
    </message>
    <message id="ERR_EN_ACTION_FAILED">
        <source>The custom action failed at line %1: %2</source>
        <extracomment>%1: line, %2: the script's error</extracomment>
        <translation>The custom action failed at line %1: %2</translation>
    </message>
    <message id="ERR_EN_ACTION_TIMED_OUT">
        <source>The custom action ran longer than %1 ms and was stopped.</source>
        <extracomment>%1: time limit</extracomment>
        <translation>The custom action ran longer than %1 ms and was stopped.</translation>
    </message>
    <message id="ERR_EN_ACTION_OUT_OF_MEMORY">
        <source>The custom action took more than %1 MB of memory and was stopped.</source>
        <extracomment>%1: memory limit in megabytes</extracomment>
        <translation>The custom action took more than %1 MB of memory and was stopped.</translation>
    </message>
    <message id="ERR_EN_ACTION_FIELD_READ_ONLY">
        <source>The custom action cannot change "%1".</source>
        <extracomment>%1: field name</extracomment>
        <translation>The custom action cannot change "%1".</translation>
    </message>
    <message id="ERR_EN_ACTION_LANGUAGE">
        <source>The custom action is written in %1, which this program does not run. It is kept as it is; rewrite it in JScript to run it.</source>
        <extracomment>%1: the script language the action is stored in</extracomment>
        <translation>The custom action is written in %1, which this program does not run. It is kept as it is; rewrite it in JScript to run it.</translation>
    </message>
    <message id="ERR_EN_ACTION_ALIAS_INVALID">
        <source>The alias "%1" cannot be used: an alias is a name of letters, digits and "_" that does not begin with a digit, is no word of the script language, and is given once in an action.</source>
        <extracomment>%1: the alias</extracomment>
        <translation>The alias "%1" cannot be used: an alias is a name of letters, digits and "_" that does not begin with a digit, is no word of the script language, and is given once in an action.</translation>
    </message>
    <message id="ERR_EN_RULES_NOT_STORED">
        <source>The results of the rule check could not be stored: %1</source>
        <extracomment>%1: reason</extracomment>
        <translation>The results of the rule check could not be stored: %1</translation>
    </message>
    <message id="ERR_EN_PICTURE_NAME_TOO_LONG">
        <source>The name of a picture's file may be at most %1 characters long.</source>
        <extracomment>%1: the longest name</extracomment>
        <translation>The name of a picture's file may be at most %1 characters long.</translation>
    </message>
    <message id="ERR_EN_RESOLUTION_OUT_OF_THE_RANGE">
        <source>The resolution must be a whole number from %1 to %2 dpi.</source>
        <extracomment>%1: lowest resolution, %2: highest resolution</extracomment>
        <translation>The resolution must be a whole number from %1 to %2 dpi.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_NOT_A_FILE">
        <source>%1 is not a file a flexible layout description can be read from.</source>
        <extracomment>%1: path</extracomment>
        <translation>%1 is not a file a flexible layout description can be read from.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_UNREADABLE">
        <source>The flexible layout description %1 cannot be read: %2</source>
        <extracomment>%1: path, %2: reason</extracomment>
        <translation>The flexible layout description %1 cannot be read: %2</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_TOO_BIG">
        <source>The flexible layout description %1 is larger than %2 bytes.</source>
        <extracomment>%1: path, %2: the most bytes read</extracomment>
        <translation>The flexible layout description %1 is larger than %2 bytes.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_NOT_TEXT">
        <source>%1 is not a flexible layout description: it is no text in UTF-8 or UTF-16 (with its byte order mark).</source>
        <extracomment>%1: path</extracomment>
        <translation>%1 is not a flexible layout description: it is no text in UTF-8 or UTF-16 (with its byte order mark).</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_SYNTAX">
        <source>Flexible layout description %1, line %2: %3</source>
        <extracomment>%1: file or section, %2: line number, %3: what is wrong</extracomment>
        <translation>Flexible layout description %1, line %2: %3</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_NO_PAGE">
        <source>Flexible layout description %1, line %2: section %4 has no page %3.</source>
        <extracomment>%1: file or section, %2: line number, %3: page number, %4: section</extracomment>
        <translation>Flexible layout description %1, line %2: section %4 has no page %3.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_NAME_TAKEN">
        <source>The flexible layout description of section %2 names a field %1 (line %3), but that name belongs to another field of the definition.</source>
        <extracomment>%1: field name, %2: section, %3: line number</extracomment>
        <translation>The flexible layout description of section %2 names a field %1 (line %3), but that name belongs to another field of the definition.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_NOT_LOADED">
        <source>No flexible layout description is loaded for section %1.</source>
        <extracomment>%1: section</extracomment>
        <translation>No flexible layout description is loaded for section %1.</translation>
    </message>
    <message id="ERR_EN_FLEXIBLE_DESCRIPTION_READ_ONLY">
        <source>Section %1 is read-only: its flexible layout description cannot be applied.</source>
        <extracomment>%1: section</extracomment>
        <translation>Section %1 is read-only: its flexible layout description cannot be applied.</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_TOO_LONG">
        <source>the text is too long</source>
        <translation>the text is too long</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_LINE_TOO_LONG">
        <source>the line is longer than %1 characters</source>
        <extracomment>%1: the longest line</extracomment>
        <translation>the line is longer than %1 characters</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_CONTROL_CHARACTER">
        <source>the line holds a control character</source>
        <translation>the line holds a control character</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_QUOTES">
        <source>a quoted name is not closed or not followed by a blank</source>
        <translation>a quoted name is not closed or not followed by a blank</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_HEADER">
        <source>the description must begin with the line "flexible-layout 1"</source>
        <translation>the description must begin with the line "flexible-layout 1"</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_NUMBER">
        <source>"number" needs one whole number from 0</source>
        <translation>"number" needs one whole number from 0</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_FIELD">
        <source>"field" needs a kind and a name</source>
        <translation>"field" needs a kind and a name</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_KIND">
        <source>%1 is not a field kind (text, number, date, barcode, picture, checkmark)</source>
        <extracomment>%1: the word</extracomment>
        <translation>%1 is not a field kind (text, number, date, barcode, picture, checkmark)</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_NAME">
        <source>%1 is not a possible field name</source>
        <extracomment>%1: the name</extracomment>
        <translation>%1 is not a possible field name</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_TWICE">
        <source>the field %1 is named twice</source>
        <extracomment>%1: the name</extracomment>
        <translation>the field %1 is named twice</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_PLACE">
        <source>the place must read "page N at LEFT TOP WIDTH HEIGHT" with a page from 1 and a size from 1</source>
        <translation>the place must read "page N at LEFT TOP WIDTH HEIGHT" with a page from 1 and a size from 1</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_TOO_MANY">
        <source>more than %1 fields</source>
        <extracomment>%1: the most fields</extracomment>
        <translation>more than %1 fields</translation>
    </message>
    <message id="MSG_EN_FLEXIBLE_DESCRIPTION_KEYWORD">
        <source>%1 is not a word of the format (field, name, number, comment)</source>
        <extracomment>%1: the word</extracomment>
        <translation>%1 is not a word of the format (field, name, number, comment)</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_PATH_RELATIVE">
        <source>The source of allowed values "%1" is no full path.</source>
        <extracomment>%1: the path</extracomment>
        <translation>The source of allowed values "%1" is no full path.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_NOT_A_FILE">
        <source>The source of allowed values "%1" is no regular file.</source>
        <extracomment>%1: the path</extracomment>
        <translation>The source of allowed values "%1" is no regular file.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_FILE_UNREADABLE">
        <source>The source of allowed values "%1" cannot be read.</source>
        <extracomment>%1: the path</extracomment>
        <translation>The source of allowed values "%1" cannot be read.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_FILE_TOO_LARGE">
        <source>The source of allowed values "%1" is larger than 32 MB.</source>
        <extracomment>%1: the path</extracomment>
        <translation>The source of allowed values "%1" is larger than 32 MB.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_NOT_TEXT">
        <source>The source of allowed values "%1" is no text file.</source>
        <extracomment>%1: the path</extracomment>
        <translation>The source of allowed values "%1" is no text file.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_LINE_TOO_LONG">
        <source>A line of the source of allowed values "%1" is longer than 4,096 characters.</source>
        <extracomment>%1: the path</extracomment>
        <translation>A line of the source of allowed values "%1" is longer than 4,096 characters.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_TOO_MANY">
        <source>The source of allowed values "%1" holds more than a million values.</source>
        <extracomment>%1: the source</extracomment>
        <translation>The source of allowed values "%1" holds more than a million values.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_BAD_SOURCE">
        <source>The source of allowed values "%1" is not set up completely.</source>
        <extracomment>%1: the source</extracomment>
        <translation>The source of allowed values "%1" is not set up completely.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_DATABASE_UNREADABLE">
        <source>The allowed values cannot be read from the database column %1.</source>
        <extracomment>%1: schema, table and column</extracomment>
        <translation>The allowed values cannot be read from the database column %1.</translation>
    </message>
    <message id="ERR_EN_ALLOWED_VALUES_SOURCE_UNREADABLE">
        <source>The value was not checked against its source: %1</source>
        <extracomment>%1: why the source cannot be read</extracomment>
        <translation>The value was not checked against its source: %1</translation>
    </message>
</context>
</TS>
