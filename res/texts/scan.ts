<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SCN_SANE_UNAVAILABLE">
        <source>The scanner library could not be started: %1.</source>
        <extracomment>%1: the library's reason</extracomment>
        <translation>The scanner library could not be started: %1.</translation>
    </message>
    <message id="MSG_SCN_SOURCE_ERROR">
        <source>The scan source "%1" reported an error: %2.</source>
        <extracomment>%1: scan source; %2: the source's reason</extracomment>
        <translation>The scan source "%1" reported an error: %2.</translation>
    </message>
    <message id="MSG_SCN_SOURCE_NOT_FOUND">
        <source>The scan source "%1" is not connected or not installed.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The scan source "%1" is not connected or not installed.</translation>
    </message>
    <message id="MSG_SCN_EMPTY_PAGE">
        <source>The scan source "%1" delivered an empty page.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The scan source "%1" delivered an empty page.</translation>
    </message>
    <message id="MSG_SCN_FRAME_NOT_SUPPORTED">
        <source>The scan source "%1" delivers its pages in a form this program cannot read. Please choose another color mode.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The scan source "%1" delivers its pages in a form this program cannot read. Please choose another color mode.</translation>
    </message>
    <message id="MSG_SCN_SOURCE_KIND_NOT_SUPPORTED">
        <source>Scan sources of the kind %1 cannot be used on this computer. Please choose a SANE scan source.</source>
        <extracomment>%1: driver kind</extracomment>
        <translation>Scan sources of the kind %1 cannot be used on this computer. Please choose a SANE scan source.</translation>
    </message>
    <message id="MSG_SCN_NO_FEEDER">
        <source>The scan source "%1" has no document feeder.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The scan source "%1" has no document feeder.</translation>
    </message>
    <message id="MSG_SCN_FEEDER_EMPTY">
        <source>The document feeder of "%1" is empty. Please put the pages in the feeder and scan again.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The document feeder of "%1" is empty. Please put the pages in the feeder and scan again.</translation>
    </message>
    <message id="MSG_SCN_HOT_FOLDER_MISSING">
        <source>The watched folder "%1" does not exist.</source>
        <extracomment>%1: folder</extracomment>
        <translation>The watched folder "%1" does not exist.</translation>
    </message>
    <message id="MSG_SCN_HOT_FOLDER_CANNOT_CREATE">
        <source>The folder "%1" could not be created.</source>
        <extracomment>%1: folder</extracomment>
        <translation>The folder "%1" could not be created.</translation>
    </message>
    <message id="MSG_SCN_HOT_FOLDER_CANNOT_MOVE">
        <source>The file "%1" could not be moved to "%2": %3</source>
        <extracomment>%1: file; %2: target; %3: reason</extracomment>
        <translation>The file "%1" could not be moved to "%2": %3</translation>
    </message>
    <message id="MSG_SCN_HOT_FOLDER_CANNOT_READ">
        <source>The file "%1" could not be read: %2</source>
        <extracomment>%1: file; %2: reason</extracomment>
        <translation>The file "%1" could not be read: %2</translation>
    </message>
    <message id="MSG_SCN_HOT_FOLDER_CANNOT_DELETE">
        <source>The processed file "%1" could not be deleted: %2</source>
        <extracomment>%1: file; %2: reason</extracomment>
        <translation>The processed file "%1" could not be deleted: %2</translation>
    </message>
    <message id="MSG_SCN_NO_SOURCE_DIALOG">
        <source>The scan source "%1" has no settings dialog of its own. Please use the program's scan settings.</source>
        <extracomment>%1: scan source</extracomment>
        <translation>The scan source "%1" has no settings dialog of its own. Please use the program's scan settings.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_NAME_EMPTY">
        <source>Please enter a name for the scanning profile.</source>
        <translation>Please enter a name for the scanning profile.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_NAME_TAKEN">
        <source>A scanning profile named "%1" already exists. Please choose another name.</source>
        <extracomment>%1: profile name</extracomment>
        <translation>A scanning profile named "%1" already exists. Please choose another name.</translation>
    </message>
    <message id="MSG_SCN_PROFILES_UNREADABLE">
        <source>The scanning profiles in "%1" cannot be read. The file was left as it is.</source>
        <extracomment>%1: file</extracomment>
        <translation>The scanning profiles in "%1" cannot be read. The file was left as it is.</translation>
    </message>
    <message id="MSG_SCN_COMPRESSION_NOT_AVAILABLE">
        <source>Scanned pages cannot be saved with the chosen compression on this computer. Please choose another compression.</source>
        <translation>Scanned pages cannot be saved with the chosen compression on this computer. Please choose another compression.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_NO_FOLDER">
        <source>The import profile "%1" names no folder to import from.</source>
        <extracomment>%1: profile</extracomment>
        <translation>The import profile "%1" names no folder to import from.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_FOLDER_OUTSIDE">
        <source>The import profile "%1" names the folder "%2" for its files. A relative folder must lie below the watched folder; ".." is not allowed.</source>
        <extracomment>%1: profile; %2: the processed or exceptions folder</extracomment>
        <translation>The import profile "%1" names the folder "%2" for its files. A relative folder must lie below the watched folder; ".." is not allowed.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_DESCRIPTION_FORMAT_NOT_SUPPORTED">
        <source>The import profile "%1" makes batches by description files of a format that cannot be read here. Please choose the empty or the XML format, or another way of making batches.</source>
        <extracomment>%1: profile</extracomment>
        <translation>The import profile "%1" makes batches by description files of a format that cannot be read here. Please choose the empty or the XML format, or another way of making batches.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_FTP_BY_DESCRIPTION">
        <source>The import profile "%1" imports from an FTP folder and makes batches by description files or subfolders. Batches from an FTP folder can only be made from its files.</source>
        <extracomment>%1: profile</extracomment>
        <translation>The import profile "%1" imports from an FTP folder and makes batches by description files or subfolders. Batches from an FTP folder can only be made from its files.</translation>
    </message>
    <message id="MSG_SCN_DESCRIPTION_UNREADABLE">
        <source>The description file "%1" cannot be used: %2</source>
        <extracomment>%1: file name; %2: the reason</extracomment>
        <translation>The description file "%1" cannot be used: %2</translation>
    </message>
    <message id="MSG_SCN_FTP_FAILED">
        <source>The FTP folder "%1" could not be read: %2</source>
        <extracomment>%1: the folder's address, never with its login; %2: the reason</extracomment>
        <translation>The FTP folder "%1" could not be read: %2</translation>
    </message>
    <message id="MSG_SCN_PROFILE_FTP_NOT_SUPPORTED">
        <source>The import profile "%1" imports from an FTP address. Files can only be imported from local or mounted folders on this computer.</source>
        <extracomment>%1: profile</extracomment>
        <translation>The import profile "%1" imports from an FTP address. Files can only be imported from local or mounted folders on this computer.</translation>
    </message>
    <message id="MSG_SCN_ADDED_FILES">
        <source>Add Images</source>
        <extracomment>names the add-images options where a message names an import profile</extracomment>
        <translation>Add Images</translation>
    </message>
    <message id="MSG_SCN_SEPARATOR_BARCODE_NOT_SUPPORTED">
        <source>The import profile "%1" separates documents by a barcode type that cannot be read here (IATA, industrial or matrix 2 of 5, POSTNET or patch codes). Please choose another barcode type or any type in the profile's separator settings.</source>
        <extracomment>%1: profile</extracomment>
        <translation>The import profile "%1" separates documents by a barcode type that cannot be read here (IATA, industrial or matrix 2 of 5, POSTNET or patch codes). Please choose another barcode type or any type in the profile's separator settings.</translation>
    </message>
    <message id="MSG_SCN_FILE_SET_ASIDE">
        <source>%1 was moved to the exceptions folder: %2</source>
        <extracomment>%1: file; %2: reason</extracomment>
        <translation>%1 was moved to the exceptions folder: %2</translation>
    </message>
    <message id="MSG_SCN_FILES_BELOW_BATCH_MINIMUM">
        <source>%1 file(s) are ready, fewer than the %2 a batch of this profile starts with; they are left for a later import.</source>
        <extracomment>%1: file count; %2: least number of files per batch</extracomment>
        <translation>%1 file(s) are ready, fewer than the %2 a batch of this profile starts with; they are left for a later import.</translation>
    </message>
    <message id="MSG_SCN_FILES_LEFT_FOR_NEXT_BATCH">
        <source>The batch holds the %2 file(s) a batch of this profile takes at most; %1 file(s) are left for the next import.</source>
        <extracomment>%1: file count; %2: most files per batch</extracomment>
        <translation>The batch holds the %2 file(s) a batch of this profile takes at most; %1 file(s) are left for the next import.</translation>
    </message>
    <message id="MSG_SCN_FILES_STILL_CHANGING">
        <source>%1 file(s) were still being written and are left for the next import.</source>
        <extracomment>%1: file count</extracomment>
        <translation>%1 file(s) were still being written and are left for the next import.</translation>
    </message>
    <message id="MSG_SCN_PROFILE_BATCH_MISSING">
        <source>The batch "%2" that the import profile "%1" imports into no longer exists. Please choose another batch in the profile.</source>
        <extracomment>%1: profile; %2: batch</extracomment>
        <translation>The batch "%2" that the import profile "%1" imports into no longer exists. Please choose another batch in the profile.</translation>
    </message>
</context>
</TS>
