<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_TEMPLATE_LIST_CAPTION">
        <source>Document Definitions</source>
        <extracomment>caption of the project's definition list</extracomment>
        <translation>Document Definitions</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_NUMBER_COLUMN">
        <source>No.</source>
        <extracomment>column: place of the definition in the project</extracomment>
        <translation>No.</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_NAME_COLUMN">
        <source>Name</source>
        <extracomment>column</extracomment>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_EDITED_COLUMN">
        <source>Edited</source>
        <extracomment>column: who has the definition open, or whether it has unpublished changes</extracomment>
        <translation>Edited</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_ENABLED_COLUMN">
        <source>Enabled</source>
        <extracomment>column: check box</extracomment>
        <translation>Enabled</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_OPENED_BY">
        <source>%1 (%2)</source>
        <extracomment>%1: user, %2: station that has the definition open</extracomment>
        <translation>%1 (%2)</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_CHECKED_OUT">
        <source>Checked out</source>
        <extracomment>the definition has changes that are not published</extracomment>
        <translation>Checked out</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_NAME_EMPTY">
        <source>A document definition needs a name.</source>
        <extracomment>rename with an empty name</extracomment>
        <translation>A document definition needs a name.</translation>
    </message>
    <message id="MSG_SH_DELETE_TEMPLATE_CONFIRM">
        <source>Delete the selected document definitions?</source>
        <extracomment>question</extracomment>
        <translation>Delete the selected document definitions?</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_NEW">
        <source>&amp;New...</source>
        <extracomment>button</extracomment>
        <translation>&amp;New...</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_IMPORT">
        <source>&amp;Import...</source>
        <extracomment>button</extracomment>
        <translation>&amp;Import...</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_COPY">
        <source>&amp;Copy</source>
        <extracomment>button</extracomment>
        <translation>&amp;Copy</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_COPY_NAME">
        <source>Copy of %1</source>
        <extracomment>name of a definition's copy; %1: the definition copied</extracomment>
        <translation>Copy of %1</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_COPY_NAME_NUMBERED">
        <source>Copy of %1 (%2)</source>
        <extracomment>name of a further copy of a definition; %1: the definition copied, %2: a number that makes the name unique</extracomment>
        <translation>Copy of %1 (%2)</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_MOVE_UP">
        <source>Move &amp;Up</source>
        <extracomment>button</extracomment>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_MOVE_DOWN">
        <source>Move Do&amp;wn</source>
        <extracomment>button</extracomment>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_OPEN">
        <source>&amp;Open</source>
        <extracomment>button</extracomment>
        <translation>&amp;Open</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_DELETE">
        <source>&amp;Delete</source>
        <extracomment>button</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_RENAME">
        <source>&amp;Rename</source>
        <extracomment>button</extracomment>
        <translation>&amp;Rename</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_ENABLE">
        <source>&amp;Enable</source>
        <extracomment>button</extracomment>
        <translation>&amp;Enable</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_DISABLE">
        <source>D&amp;isable</source>
        <extracomment>button</extracomment>
        <translation>D&amp;isable</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_PROPERTIES">
        <source>&amp;Properties...</source>
        <extracomment>button</extracomment>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_LIST_CLOSE">
        <source>Close</source>
        <extracomment>button</extracomment>
        <translation>Close</translation>
    </message>
    <message id="MSG_SH_UNPUBLISHED_TEMPLATES_WARNING">
        <source>Some document definitions have changes that are not published yet. Documents are processed with the published versions until they are.</source>
        <extracomment>warning on closing the definition list</extracomment>
        <translation>Some document definitions have changes that are not published yet. Documents are processed with the published versions until they are.</translation>
    </message>
    <message id="MSG_SH_UNPUBLISHED_TEMPLATES_SHOW_AGAIN">
        <source>&amp;Show this warning again</source>
        <extracomment>check box</extracomment>
        <translation>&amp;Show this warning again</translation>
    </message>
    <message id="MSG_SH_IMPORT_SECTION_FROM_FILE">
        <source>From &amp;File...</source>
        <extracomment>button of the section picker that lists the sections of another project file instead</extracomment>
        <translation>From &amp;File...</translation>
    </message>
    <message id="MSG_SH_IMPORT_SECTION_FILE_FILTER">
        <source>Projects and document definitions</source>
        <extracomment>file type in the file dialog of the section picker</extracomment>
        <translation>Projects and document definitions</translation>
    </message>
    <message id="MSG_SH_IMPORT_SECTION_FILE_CAPTION">
        <source>Import Section from %1</source>
        <extracomment>caption of the section picker listing a file; %1: file name</extracomment>
        <translation>Import Section from %1</translation>
    </message>
    <message id="MSG_SH_IMPORT_SECTION_CAPTION">
        <source>Import Section</source>
        <extracomment>caption of the section picker</extracomment>
        <translation>Import Section</translation>
    </message>
    <message id="MSG_SH_SELECT_SECTION_CAPTION">
        <source>Select Section</source>
        <extracomment>caption of the section picker</extracomment>
        <translation>Select Section</translation>
    </message>
    <message id="MSG_SH_IMPORT_SECTION_NOT_FOUND">
        <source>The section &quot;%1&quot; no longer exists.</source>
        <extracomment>%1: section name</extracomment>
        <translation>The section &quot;%1&quot; no longer exists.</translation>
    </message>
    <message id="MSG_SH_SET_TEXT_TYPES_CAPTION">
        <source>Text Types</source>
        <extracomment>caption</extracomment>
        <translation>Text Types</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_NORMAL">
        <source>Printed</source>
        <extracomment>text type</extracomment>
        <translation>Printed</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_MATRIX">
        <source>Dot matrix</source>
        <extracomment>text type</extracomment>
        <translation>Dot matrix</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_TYPEWRITER">
        <source>Typewriter</source>
        <extracomment>text type</extracomment>
        <translation>Typewriter</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_INDEX">
        <source>Index</source>
        <extracomment>text type</extracomment>
        <translation>Index</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_OCR_A">
        <source>OCR-A</source>
        <extracomment>text type</extracomment>
        <translation>OCR-A</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_OCR_B">
        <source>OCR-B</source>
        <extracomment>text type</extracomment>
        <translation>OCR-B</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_MICR_E13B">
        <source>MICR E-13B</source>
        <extracomment>text type</extracomment>
        <translation>MICR E-13B</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_MICR_CMC7">
        <source>MICR CMC-7</source>
        <extracomment>text type</extracomment>
        <translation>MICR CMC-7</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPE_HANDPRINT">
        <source>Handprinted</source>
        <extracomment>text type</extracomment>
        <translation>Handprinted</translation>
    </message>
    <message id="MSG_SH_USE_USER_PATTERN">
        <source>Use a &amp;pattern file</source>
        <extracomment>check box</extracomment>
        <translation>Use a &amp;pattern file</translation>
    </message>
    <message id="MSG_SH_USER_PATTERN_FILE_NOT_EXISTS">
        <source>The pattern file does not exist.</source>
        <translation>The pattern file does not exist.</translation>
    </message>
    <message id="MSG_SH_GROUP_TEXT_TYPE_EMPTY">
        <source>Choose at least one type of text.</source>
        <translation>Choose at least one type of text.</translation>
    </message>
    <message id="MSG_SH_TEXT_PATTERN">
        <source>Text patterns</source>
        <extracomment>file type</extracomment>
        <translation>Text patterns</translation>
    </message>
    <message id="MSG_SH_TEXT_TYPES_DESCRIPTION">
        <source>Text types: %1</source>
        <extracomment>%1: the types, separated by commas</extracomment>
        <translation>Text types: %1</translation>
    </message>
    <message id="MSG_SH_USER_PATTERN_FILE">
        <source>Pattern file: %1</source>
        <extracomment>%1: path</extracomment>
        <translation>Pattern file: %1</translation>
    </message>
    <message id="MSG_SH_WIZ_SECTION_TEMPLATE_WIZARD_TITLE">
        <source>New Section</source>
        <extracomment>caption of the new-section wizard</extracomment>
        <translation>New Section</translation>
    </message>
    <message id="MSG_SH_WIZ_SECTION_TEMPLATE_GENERAL_PAGE_TITLE">
        <source>Name of the section</source>
        <extracomment>wizard page title</extracomment>
        <translation>Name of the section</translation>
    </message>
    <message id="MSG_SH_WIZ_SECTION_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>label</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_WIZ_TEMPLATE_LAYOUT_PAGE_TITLE">
        <source>Images of the section's pages</source>
        <extracomment>wizard page title</extracomment>
        <translation>Images of the section's pages</translation>
    </message>
    <message id="MSG_SH_WIZ_LOOKING_FOR_SCANNERS">
        <source>Looking for scanners…</source>
        <extracomment>under the scan choice of the new-section wizard while the scanner search runs</extracomment>
        <translation>Looking for scanners…</translation>
    </message>
    <message id="MSG_SH_WIZ_NO_SCANNER">
        <source>No scanner was found on this computer: the pages come from image files.</source>
        <extracomment>under the grayed scan choice of the new-section wizard</extracomment>
        <translation>No scanner was found on this computer: the pages come from image files.</translation>
    </message>
    <message id="MSG_SH_WIZ_SCAN_IMAGES">
        <source>&amp;Scan the pages now</source>
        <extracomment>radio button</extracomment>
        <translation>&amp;Scan the pages now</translation>
    </message>
    <message id="MSG_SH_WIZ_IMAGE_FILES">
        <source>Take the pages from &amp;image files</source>
        <extracomment>radio button</extracomment>
        <translation>Take the pages from &amp;image files</translation>
    </message>
    <message id="MSG_SH_WIZ_IMAGE_FILES_FILTER">
        <source>Images</source>
        <extracomment>file type</extracomment>
        <translation>Images</translation>
    </message>
    <message id="MSG_SH_WIZ_TEMPLATE_AUTODETECT_FIELDS_PAGE_TITLE">
        <source>Fields to look for on the pages</source>
        <extracomment>wizard page title</extracomment>
        <translation>Fields to look for on the pages</translation>
    </message>
    <message id="MSG_SH_WIZ_DETECT_TEXT_FIELDS">
        <source>&amp;Text fields</source>
        <extracomment>check box</extracomment>
        <translation>&amp;Text fields</translation>
    </message>
    <message id="MSG_SH_WIZ_DETECT_CHECKMARK_FIELDS">
        <source>&amp;Checkmarks</source>
        <extracomment>check box</extracomment>
        <translation>&amp;Checkmarks</translation>
    </message>
    <message id="MSG_SH_SECTION_TEMPLATE_NAME_BASE">
        <source>Section %1</source>
        <extracomment>%1: number of the default section name</extracomment>
        <translation>Section %1</translation>
    </message>
    <message id="MSG_SH_INVALID_SECTION_TEMPLATE_NAME">
        <source>A section name cannot be empty, longer than 50 characters, &quot;.&quot; or &quot;..&quot;, or contain any of the characters \ | / ? &quot; [ ] : ; * &lt; &gt;</source>
        <translation>A section name cannot be empty, longer than 50 characters, &quot;.&quot; or &quot;..&quot;, or contain any of the characters \ | / ? &quot; [ ] : ; * &lt; &gt;</translation>
    </message>
    <message id="MSG_SH_EMPTY_IMAGE_PATH">
        <source>Choose the image files of the section's pages.</source>
        <translation>Choose the image files of the section's pages.</translation>
    </message>
    <message id="MSG_SH_SECTION_NOT_CREATED">
        <source>The section was not created.
%1</source>
        <extracomment>%1: reason</extracomment>
        <translation>The section was not created.
%1</translation>
    </message>
    <message id="MSG_SH_NOT_ENOUGH_ANCHORS_DETECTED">
        <source>The section was created, but its anchors and fields could not be looked for.
%1</source>
        <extracomment>%1: reason</extracomment>
        <translation>The section was created, but its anchors and fields could not be looked for.
%1</translation>
    </message>
    <message id="ERR_SH_SECTION_IMAGE_NOT_A_FILE">
        <source>&quot;%1&quot; is not an image file.</source>
        <extracomment>%1: path</extracomment>
        <translation>&quot;%1&quot; is not an image file.</translation>
    </message>
</context>
</TS>
