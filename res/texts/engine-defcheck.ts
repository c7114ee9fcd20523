<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_EN_DEFINITION_WITHOUT_SECTIONS">
        <source>The definition has no sections.</source>
        <translation>The definition has no sections.</translation>
    </message>
    <message id="ERR_EN_SECTION_WITHOUT_PAGES">
        <source>Section "%1" has no page template: no page can be matched to it.</source>
        <translation>Section "%1" has no page template: no page can be matched to it.</translation>
    </message>
    <message id="ERR_EN_CONTAINER_WITHOUT_FIELDS">
        <source>"%1" holds no fields.</source>
        <translation>"%1" holds no fields.</translation>
    </message>
    <message id="MSG_EN_PAGE_TEMPLATE_WITHOUT_IMAGE">
        <source>Page %2 of section "%1" has no image.</source>
        <translation>Page %2 of section "%1" has no image.</translation>
    </message>
    <message id="MSG_EN_FIELD_WITHOUT_BLOCK">
        <source>Field "%1" has no region on any page template and will not be recognized.</source>
        <translation>Field "%1" has no region on any page template and will not be recognized.</translation>
    </message>
    <message id="MSG_EN_BARCODE_TYPES_UNREADABLE">
        <source>Barcode field "%1" looks only for barcode types that cannot be read here and will stay empty.</source>
        <extracomment>%1: the barcode field's name</extracomment>
        <translation>Barcode field "%1" looks only for barcode types that cannot be read here and will stay empty.</translation>
    </message>
    <message id="MSG_EN_FIELD_LANGUAGE_NOT_INSTALLED">
        <source>Field "%1" is read in %2, which has no recognition data here: it is read with its other languages, and its values are left for verification.</source>
        <extracomment>%1: the field's name; %2: the language's name</extracomment>
        <translation>Field "%1" is read in %2, which has no recognition data here: it is read with its other languages, and its values are left for verification.</translation>
    </message>
    <message id="MSG_EN_FORM_CONTROL_DROPPED">
        <source>The data form of section "%1" held a control (stored as %3) of field %2, which the definition no longer has: the control was left out.</source>
        <extracomment>%1: the section's name; %2: the number of the missing field; %3: the stored control's number</extracomment>
        <translation>The data form of section "%1" held a control (stored as %3) of field %2, which the definition no longer has: the control was left out.</translation>
    </message>
    <message id="MSG_EN_FORM_CAPTION_DROPPED">
        <source>The data form of section "%1" held a caption (stored as %3) of field %2, which the definition no longer has: the caption was left out.</source>
        <extracomment>%1: the section's name; %2: the number of the missing field; %3: the stored control's number</extracomment>
        <translation>The data form of section "%1" held a caption (stored as %3) of field %2, which the definition no longer has: the caption was left out.</translation>
    </message>
    <message id="ERR_EN_FORM_CONTROL_WITHOUT_FIELD">
        <source>The change was not stored: it would have left a control of the data form without its field.</source>
        <translation>The change was not stored: it would have left a control of the data form without its field.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_PAGE_WITHOUT_IMAGE">
        <source>Page %2 of section "%1" has no image, so the definition cannot be tried on its own pages.</source>
        <extracomment>%1: the section's name; %2: the page's number in the section</extracomment>
        <translation>Page %2 of section "%1" has no image, so the definition cannot be tried on its own pages.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_NO_RECOGNITION">
        <source>The definition cannot be tried: recognition is not available in this program.</source>
        <translation>The definition cannot be tried: recognition is not available in this program.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_NOT_MATCHED">
        <source>The page images of the definition could not be matched to its page templates.</source>
        <translation>The page images of the definition could not be matched to its page templates.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_PAGE_NOT_MATCHED">
        <source>The image of page %2 of section "%1" is not recognized as that page: documents will not be matched to it.</source>
        <extracomment>%1: the section's name; %2: the page's number in the section</extracomment>
        <translation>The image of page %2 of section "%1" is not recognized as that page: documents will not be matched to it.</translation>
    </message>
    <message id="MSG_EN_TEST_DOCUMENT_PAGE_CONFUSED">
        <source>The image of page %2 of section "%1" was taken for another page of the definition: pages this alike will be confused.</source>
        <extracomment>%1: the section's name; %2: the page's number in the section</extracomment>
        <translation>The image of page %2 of section "%1" was taken for another page of the definition: pages this alike will be confused.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_NOT_READ">
        <source>The test document cannot be made: "%1" cannot be written.</source>
        <extracomment>%1: the temporary file or folder</extracomment>
        <translation>The test document cannot be made: "%1" cannot be written.</translation>
    </message>
    <message id="ERR_EN_TEST_DOCUMENT_NOT_READ_AT_ALL">
        <source>The fields of the test document could not be read.</source>
        <translation>The fields of the test document could not be read.</translation>
    </message>
</context>
</TS>
