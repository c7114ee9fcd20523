<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_FRAME_CAPTION">
        <source>Document Definition - %1</source>
        <extracomment>caption of the definition editor window; %1 the definition's name</extracomment>
        <translation>Document Definition - %1</translation>
    </message>
    <message id="MSG_SH_ADD_NEW_PAGE_PROMPT">
        <source>The definition has no sections yet. Click here to add a section from page images.</source>
        <extracomment>link text of the definition editor while the definition has no sections</extracomment>
        <translation>The definition has no sections yet. Click here to add a section from page images.</translation>
    </message>
    <message id="MSG_SH_OPENING_DOCUMENT_TEMPLATE">
        <source>Opening the document definition...</source>
        <extracomment>status text while the definition editor opens</extracomment>
        <translation>Opening the document definition...</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_SAVING">
        <source>Saving the document definition...</source>
        <extracomment>status text while a definition is saved</extracomment>
        <translation>Saving the document definition...</translation>
    </message>
    <message id="MSG_SH_SAVE_DOCUMENT_TEMPLATE">
        <source>The document definition &quot;%1&quot; has changed. Save the changes?

No takes the changes back.</source>
        <extracomment>question before the editor lets a changed definition go; %1 the definition's name</extracomment>
        <translation>The document definition &quot;%1&quot; has changed. Save the changes?

No takes the changes back.</translation>
    </message>
    <message id="MSG_SH_SAVE_INVALID_DOCUMENT_TEMPLATE">
        <source>The document definition has errors and cannot be used for processing as it is. Save it disabled?</source>
        <extracomment>question before an invalid definition is saved</extracomment>
        <translation>The document definition has errors and cannot be used for processing as it is. Save it disabled?</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_STRUCTURE_CAPTION">
        <source>Definition</source>
        <extracomment>caption of the definition explorer pane</extracomment>
        <translation>Definition</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_FIELDS_CAPTION">
        <source>Fields</source>
        <extracomment>tab of the definition explorer pane: the fields tree</extracomment>
        <translation>Fields</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_PAGES_CAPTION">
        <source>Pages</source>
        <extracomment>tab of the definition explorer pane: the page thumbnails</extracomment>
        <translation>Pages</translation>
    </message>
    <message id="MSG_SH_CHECK_DOC_TEMPLATE">
        <source>Check</source>
        <extracomment>label of the check button on the definition editor tool bar</extracomment>
        <translation>Check</translation>
    </message>
    <message id="MSG_SH_CLOSE_TEST_CAPTION">
        <source>Close Test</source>
        <extracomment>label of the leave-test button on the definition editor tool bar</extracomment>
        <translation>Close Test</translation>
    </message>
    <message id="MSG_EN_OBJECT_DELETED">
        <source>%1 has been deleted in the meantime.</source>
        <extracomment>message when the chosen section of another definition is gone; %1: its name</extracomment>
        <translation>%1 has been deleted in the meantime.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_IS_DISABLED">
        <source>The document definition is disabled. Correct its errors and save it before trying it on a test batch.</source>
        <extracomment>message when a disabled definition is to be tried on a test batch</extracomment>
        <translation>The document definition is disabled. Correct its errors and save it before trying it on a test batch.</translation>
    </message>
    <message id="MSG_SH_CANT_OPEN_TEST_BATCH_FOR_DISABLED_TEMPLATE">
        <source>The document definition was saved disabled, so the test batch cannot be opened. Correct its errors first.</source>
        <extracomment>message when saving before a test left the definition disabled</extracomment>
        <translation>The document definition was saved disabled, so the test batch cannot be opened. Correct its errors first.</translation>
    </message>
    <message id="MSG_SH_FORM_LAYOUT_CAPTION">
        <source>Form Layout: %1</source>
        <extracomment>caption of the form layout pane; %1 the section whose form is shown</extracomment>
        <translation>Form Layout: %1</translation>
    </message>
    <message id="MSG_SH_FORM_LAYOUT_LIST_SUBFORM">
        <source>Group %1</source>
        <extracomment>entry of the form list of the form layout pane; %1 the group</extracomment>
        <translation>Group %1</translation>
    </message>
    <message id="MSG_SH_FORM_LAYOUT_LIST_MAINFORM">
        <source>Main form</source>
        <extracomment>entry of the form list of the form layout pane: the section's form</extracomment>
        <translation>Main form</translation>
    </message>
    <message id="MSG_SH_DEFAULT_LABEL_TEXT">
        <source>Text</source>
        <extracomment>text of a new free text on a form</extracomment>
        <translation>Text</translation>
    </message>
    <message id="MSH_SH_PREPARING_TEST_DOCUMENT">
        <source>Preparing the test document...</source>
        <extracomment>status text while the definition's test document is made and read</extracomment>
        <translation>Preparing the test document...</translation>
    </message>
    <message id="MSG_SH_CANT_RUN_TEST_DOCUMENT">
        <source>The definition cannot be tried on its test document. What kept the test document from being made is listed below the definition.</source>
        <extracomment>message when the test document of a definition could not be prepared</extracomment>
        <translation>The definition cannot be tried on its test document. What kept the test document from being made is listed below the definition.</translation>
    </message>
    <message id="MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LANGUAGE_IN_FIELD">
        <source>Handprint in %1 cannot be read: the field "%2" is read as handprint, and the installed recognition data has no handprint reader for this language.</source>
        <extracomment>warning of the definition check; %1 the language's name, %2 the field's name</extracomment>
        <translation>Handprint in %1 cannot be read: the field "%2" is read as handprint, and the installed recognition data has no handprint reader for this language.</translation>
    </message>
</context>
</TS>
