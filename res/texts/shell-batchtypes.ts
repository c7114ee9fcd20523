<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_BATCH_TYPES_LIST_CAPTION">
        <source>Batch Types</source>
        <extracomment>caption of the list of the project's batch types</extracomment>
        <translation>Batch Types</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_ALL_DEFINITIONS">
        <source>&amp;All document definitions of the project</source>
        <extracomment>radio button: the type's documents take any definition</extracomment>
        <translation>&amp;All document definitions of the project</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_BATCH_CHECK">
        <source>&amp;Check batches with the batch-check script</source>
        <extracomment>check box of the batch-check page</extracomment>
        <translation>&amp;Check batches with the batch-check script</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_CLASSIFICATION_GROUP">
        <source>Classification</source>
        <extracomment>group box of the classification tree</extracomment>
        <translation>Classification</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_DATA_EXPORT_GROUP">
        <source>Data export</source>
        <extracomment>group box of the data export summary</extracomment>
        <translation>Data export</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_DEFINITIONS_GROUP">
        <source>Document definitions</source>
        <extracomment>group box of the definitions the type's documents take</extracomment>
        <translation>Document definitions</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_DESCRIPTION_LABEL">
        <source>&amp;Description:</source>
        <extracomment>label of the description edit</extracomment>
        <translation>&amp;Description:</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_EXPORT_IMAGES">
        <source>Export page &amp;images</source>
        <extracomment>check box of the image export</extracomment>
        <translation>Export page &amp;images</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_EXPORT_KIND">
        <source>%1</source>
        <extracomment>%1: the kind of export as its caption says it (Export to a data file ...)</extracomment>
        <translation>%1</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_EXPORT_KIND_NOT_EDITABLE">
        <source>Settings of this kind of export cannot be changed here yet.</source>
        <extracomment>shown instead of the export settings of a database or web-service export</extracomment>
        <translation>Settings of this kind of export cannot be changed here yet.</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_LISTED_DEFINITIONS">
        <source>&amp;Only the definitions listed here</source>
        <extracomment>radio button: the type's documents take the listed definitions only</extracomment>
        <translation>&amp;Only the definitions listed here</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_NAME_ALREADY_EXISTS">
        <source>A batch type of this name already exists.</source>
        <extracomment>refusal of a batch type's name</extracomment>
        <translation>A batch type of this name already exists.</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>label of the batch type's name edit</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_NAME_OUT_OF_RANGE">
        <source>The name of a batch type may have at most %1 characters.</source>
        <extracomment>%1: the number of characters allowed</extracomment>
        <translation>The name of a batch type may have at most %1 characters.</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_PARAMETERS_LABEL">
        <source>Registration parameters of the type's batches:</source>
        <extracomment>label of the registration parameter list</extracomment>
        <translation>Registration parameters of the type's batches:</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_POST_EXPORT">
        <source>Run the &amp;post-export script</source>
        <extracomment>check box of the post-export script</extracomment>
        <translation>Run the &amp;post-export script</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_RECOGNISE">
        <source>&amp;Recognize the pages of the type's batches</source>
        <extracomment>first recognition switch of a batch type</extracomment>
        <translation>&amp;Recognize the pages of the type's batches</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_SECOND_RECOGNITION_FLAG">
        <source>Recognize on the processing &amp;server as well</source>
        <extracomment>second recognition switch of a batch type</extracomment>
        <translation>Recognize on the processing &amp;server as well</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_BATCH_CHECK_STAGE">
        <source>Batch &amp;check stage</source>
        <extracomment>check box of the workflow page</extracomment>
        <translation>Batch &amp;check stage</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_FIRST_OPTION">
        <source>&amp;Send batches on by themselves</source>
        <extracomment>check box of the workflow page</extracomment>
        <translation>&amp;Send batches on by themselves</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_NUMBER_SWITCH">
        <source>Share of documents &amp;verified (%):</source>
        <extracomment>check box before the number of the workflow page</extracomment>
        <translation>Share of documents &amp;verified (%):</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_STAGES">
        <source>Stages the batches go through:</source>
        <extracomment>label of the stage check boxes</extracomment>
        <translation>Stages the batches go through:</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_1">
        <source>&amp;Verification</source>
        <extracomment>stage check box</extracomment>
        <translation>&amp;Verification</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_2">
        <source>V&amp;alidation</source>
        <extracomment>stage check box</extracomment>
        <translation>V&amp;alidation</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_3">
        <source>Batch &amp;assembly</source>
        <extracomment>stage check box</extracomment>
        <translation>Batch &amp;assembly</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_STAGE_4">
        <source>&amp;Export confirmation</source>
        <extracomment>stage check box</extracomment>
        <translation>&amp;Export confirmation</translation>
    </message>
    <message id="MSG_SH_BATCH_TYPE_WORKFLOW_SWITCH">
        <source>&amp;Use the workflow of this batch type</source>
        <extracomment>check box of the workflow page</extracomment>
        <translation>&amp;Use the workflow of this batch type</translation>
    </message>
    <message id="MSG_SH_BTN_ADD_DEFINITIONS">
        <source>&amp;Add...</source>
        <extracomment>button that adds definitions to a batch type's list</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="MSG_SH_BTN_ADD_PARAMETER">
        <source>&amp;Add...</source>
        <extracomment>button that adds a registration parameter</extracomment>
        <translation>&amp;Add...</translation>
    </message>
    <message id="MSG_SH_BTN_COPY">
        <source>&amp;Copy</source>
        <extracomment>button of the batch type list</extracomment>
        <translation>&amp;Copy</translation>
    </message>
    <message id="MSG_SH_BTN_DELETE">
        <source>&amp;Delete</source>
        <extracomment>button of the batch type list</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MSG_SH_BTN_DELETE_PARAMETER">
        <source>&amp;Delete</source>
        <extracomment>button that deletes registration parameters</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MSG_SH_BTN_EDIT_EXPORT_SETTINGS">
        <source>&amp;Settings...</source>
        <extracomment>button that edits the data export settings</extracomment>
        <translation>&amp;Settings...</translation>
    </message>
    <message id="MSG_SH_BTN_EDIT_IMAGE_EXPORT_SETTINGS">
        <source>Image &amp;settings...</source>
        <extracomment>button that edits the image export settings</extracomment>
        <translation>Image &amp;settings...</translation>
    </message>
    <message id="MSG_SH_BTN_EDIT_PARAMETER">
        <source>&amp;Edit...</source>
        <extracomment>button that edits a registration parameter</extracomment>
        <translation>&amp;Edit...</translation>
    </message>
    <message id="MSG_SH_BTN_EDIT_SCRIPT">
        <source>Edit &amp;Script...</source>
        <extracomment>button that opens the script editor</extracomment>
        <translation>Edit &amp;Script...</translation>
    </message>
    <message id="MSG_SH_BTN_EMPTY_PAGE_SETTINGS">
        <source>&amp;Empty pages...</source>
        <extracomment>button of the empty-page detection settings</extracomment>
        <translation>&amp;Empty pages...</translation>
    </message>
    <message id="MSG_SH_BTN_LOAD_CLASSIFICATION">
        <source>&amp;Load...</source>
        <extracomment>button that loads a classification file</extracomment>
        <translation>&amp;Load...</translation>
    </message>
    <message id="MSG_SH_BTN_MOVE_DOWN">
        <source>Move Do&amp;wn</source>
        <extracomment>button that moves definitions down</extracomment>
        <translation>Move Do&amp;wn</translation>
    </message>
    <message id="MSG_SH_BTN_MOVE_UP">
        <source>Move &amp;Up</source>
        <extracomment>button that moves definitions up</extracomment>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="MSG_SH_BTN_NEW">
        <source>&amp;New...</source>
        <extracomment>button of the batch type list</extracomment>
        <translation>&amp;New...</translation>
    </message>
    <message id="MSG_SH_BTN_PROPERTIES">
        <source>&amp;Properties...</source>
        <extracomment>button of the batch type list</extracomment>
        <translation>&amp;Properties...</translation>
    </message>
    <message id="MSG_SH_BTN_REMOVE_CLASSIFICATION">
        <source>&amp;Remove</source>
        <extracomment>button that removes the classification tree</extracomment>
        <translation>&amp;Remove</translation>
    </message>
    <message id="MSG_SH_BTN_REMOVE_DEFINITIONS">
        <source>&amp;Remove</source>
        <extracomment>button that removes definitions from the list</extracomment>
        <translation>&amp;Remove</translation>
    </message>
    <message id="MSG_SH_COL_DESCRIPTION">
        <source>Description</source>
        <extracomment>column header</extracomment>
        <translation>Description</translation>
    </message>
    <message id="MSG_SH_COL_REQUIRED">
        <source>Required</source>
        <extracomment>column header</extracomment>
        <translation>Required</translation>
    </message>
    <message id="MSG_SH_DEFAULT_BATCH_TYPE_NAME_PREFIX">
        <source>Batch Type </source>
        <extracomment>start of a new batch type's name, a number follows</extracomment>
        <translation>Batch Type </translation>
    </message>
    <message id="MSG_SH_INVALID_BATCHTYPE_NAME">
        <source>The name of a batch type must not be empty and must not contain any of the characters \ | / ? [ ] : ; * &lt; &gt; &quot; or tabs and line breaks.</source>
        <extracomment>refusal of a batch type's name</extracomment>
        <translation>The name of a batch type must not be empty and must not contain any of the characters \ | / ? [ ] : ; * &lt; &gt; &quot; or tabs and line breaks.</translation>
    </message>
    <message id="MSG_SH_POSTEXPORT_SCRIPT">
        <source>Post-Export Script</source>
        <extracomment>caption of the post-export script in the script editor</extracomment>
        <translation>Post-Export Script</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_NAME_ALREADY_HAS">
        <source>A registration parameter of this name already exists.</source>
        <extracomment>refusal of a parameter name</extracomment>
        <translation>A registration parameter of this name already exists.</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_PROPERTY_CAPTION">
        <source>Registration Parameter</source>
        <extracomment>caption of the dialog of one registration parameter</extracomment>
        <translation>Registration Parameter</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_PROPERTY_NAME">
        <source>&amp;Name:</source>
        <extracomment>label of the parameter's name</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_REGISTRATION_PROPERTY_REQUIRED">
        <source>&amp;Required</source>
        <extracomment>check box of the parameter</extracomment>
        <translation>&amp;Required</translation>
    </message>
    <message id="MSG_SH_SELECT_BATCH_TYPE_TEMPLATE_CAPTION">
        <source>Add Document Definitions</source>
        <extracomment>caption of the dialog that adds definitions to a batch type</extracomment>
        <translation>Add Document Definitions</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_BATCHCHECK_PAGE">
        <source>Batch Check</source>
        <extracomment>page title</extracomment>
        <translation>Batch Check</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_CAPTION">
        <source>Batch Type %1</source>
        <extracomment>%1: the batch type's name</extracomment>
        <translation>Batch Type %1</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_EXPORT_PAGE">
        <source>Export</source>
        <extracomment>page title</extracomment>
        <translation>Export</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_GENERAL_PAGE">
        <source>General</source>
        <extracomment>page title</extracomment>
        <translation>General</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_IMAGE_PROCESSING_PAGE">
        <source>Images Preprocessing</source>
        <extracomment>page title</extracomment>
        <translation>Images Preprocessing</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_RECOGNITION_PAGE">
        <source>Recognition</source>
        <extracomment>page title</extracomment>
        <translation>Recognition</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_WIZARD_TITLE">
        <source>New Batch Type</source>
        <extracomment>caption of the batch type wizard</extracomment>
        <translation>New Batch Type</translation>
    </message>
    <message id="MSG_SH_WIZ_BATCH_TYPE_WORKFLOW_PAGE">
        <source>Workflow</source>
        <extracomment>page title</extracomment>
        <translation>Workflow</translation>
    </message>
    <message id="MSG_SH_NEW_TEST_BATCH_BUTTON">
        <source>&amp;New...</source>
        <extracomment>button of the test batch chooser</extracomment>
        <translation>&amp;New...</translation>
    </message>
    <message id="MSG_SH_DELETE_TEST_BATCH_BUTTON">
        <source>&amp;Delete</source>
        <extracomment>button of the test batch chooser</extracomment>
        <translation>&amp;Delete</translation>
    </message>
    <message id="MSG_SH_NEW_TEST_BATCH_CAPTION">
        <source>New Test Batch</source>
        <extracomment>caption of the dialog of a new test batch</extracomment>
        <translation>New Test Batch</translation>
    </message>
    <message id="MSG_SH_NEW_TEST_BATCH_NAME">
        <source>&amp;Name:</source>
        <extracomment>label of the new test batch's name</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_NEW_TEST_BATCH_DESCRIPTION">
        <source>&amp;Description:</source>
        <extracomment>label of the new test batch's description</extracomment>
        <translation>&amp;Description:</translation>
    </message>
    <message id="MSG_SH_NEW_TEST_BATCH_TYPE">
        <source>&amp;Batch type:</source>
        <extracomment>label of the new test batch's batch type</extracomment>
        <translation>&amp;Batch type:</translation>
    </message>
    <message id="MSG_SH_BATCH_NAME_ALREADY_EXISTS">
        <source>A test batch of this name already exists.</source>
        <extracomment>refusal of a new test batch's name</extracomment>
        <translation>A test batch of this name already exists.</translation>
    </message>
    <message id="MSG_SH_CANT_DELETE_OPENED_BATCH">
        <source>An open batch cannot be deleted. Close it first.</source>
        <extracomment>refusal to delete test batches</extracomment>
        <translation>An open batch cannot be deleted. Close it first.</translation>
    </message>
    <message id="MSG_SH_SELECT_ALL_BLOCK_TYPES">
        <source>Select &amp;All</source>
        <extracomment>button that ticks every kind of block</extracomment>
        <translation>Select &amp;All</translation>
    </message>
</context>
</TS>
