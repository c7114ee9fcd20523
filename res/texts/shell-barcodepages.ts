<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_AUTODETECT">
        <source>Automatic detection</source>
        <extracomment>barcode type or direction found by the reader</extracomment>
        <translation>Automatic detection</translation>
    </message>
    <message id="MSG_SH_CHECK_CODABAR">
        <source>Codabar with check digit</source>
        <extracomment>barcode kind</extracomment>
        <translation>Codabar with check digit</translation>
    </message>
    <message id="MSG_SH_AZTEC">
        <source>Aztec</source>
        <extracomment>barcode kind</extracomment>
        <translation>Aztec</translation>
    </message>
    <message id="MSG_SH_DATAMATRIX">
        <source>Data Matrix</source>
        <extracomment>barcode kind</extracomment>
        <translation>Data Matrix</translation>
    </message>
    <message id="MSG_SH_ADVANCED_BARCODES">
        <source>Several types…</source>
        <extracomment>entry of the barcode type list that opens the choice of several types</extracomment>
        <translation>Several types…</translation>
    </message>
    <message id="MSG_SH_LEFT_TO_RIGHT">
        <source>Left to right</source>
        <extracomment>direction of the bars</extracomment>
        <translation>Left to right</translation>
    </message>
    <message id="MSG_SH_DOWN_TO_TOP">
        <source>Bottom to top</source>
        <extracomment>direction of the bars</extracomment>
        <translation>Bottom to top</translation>
    </message>
    <message id="MSG_SH_RIGHT_TO_LEFT">
        <source>Right to left</source>
        <extracomment>direction of the bars</extracomment>
        <translation>Right to left</translation>
    </message>
    <message id="MSG_SH_TOP_TO_DOWN">
        <source>Top to bottom</source>
        <extracomment>direction of the bars</extracomment>
        <translation>Top to bottom</translation>
    </message>
    <message id="MSG_SH_NO_BARCODE_TYPES_SELECTED">
        <source>Choose at least one barcode type.</source>
        <translation>Choose at least one barcode type.</translation>
    </message>
    <message id="MSG_SH_NO_BARCODE_TYPES_SELECTED_FOR_FIELD">
        <source>Choose at least one barcode type for field "%1".</source>
        <extracomment>%1: the field's name</extracomment>
        <translation>Choose at least one barcode type for field "%1".</translation>
    </message>
    <message id="MSG_SH_NO_BARCODE_TYPES_SELECTED_FOR_BLOCK">
        <source>Choose at least one barcode type for block %1.</source>
        <extracomment>%1: the block's number</extracomment>
        <translation>Choose at least one barcode type for block %1.</translation>
    </message>
    <message id="MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_FIELD">
        <source>Field "%3" cannot look for both %1 and %2: the reader cannot tell them apart. Choose one of them.</source>
        <extracomment>%1: the variant's type name; %2: the plain type's name; %3: the field's name</extracomment>
        <translation>Field "%3" cannot look for both %1 and %2: the reader cannot tell them apart. Choose one of them.</translation>
    </message>
    <message id="MSG_SH_NO_BARCODE_TYPES_INDISTINGUISHABLE_FOR_BLOCK">
        <source>Block %3 cannot look for both %1 and %2: the reader cannot tell them apart. Choose one of them.</source>
        <extracomment>%1: the variant's type name; %2: the plain type's name; %3: the block's number</extracomment>
        <translation>Block %3 cannot look for both %1 and %2: the reader cannot tell them apart. Choose one of them.</translation>
    </message>
    <message id="MSG_SH_CHECKMARK_TEXT_IS_EMPTY">
        <source>Give the text of a checked mark of field "%1".</source>
        <extracomment>%1: the field's name</extracomment>
        <translation>Give the text of a checked mark of field "%1".</translation>
    </message>
    <message id="MSG_SH_CHECKMARK_TEXT_IS_THE_SAME">
        <source>The texts of a checked and an unchecked mark of field "%1" must differ.</source>
        <extracomment>%1: the field's name</extracomment>
        <translation>The texts of a checked and an unchecked mark of field "%1" must differ.</translation>
    </message>
    <message id="MSG_SH_EMPTY_SELECTION_CHOICE">
        <source>no mark checked</source>
        <extracomment>row of a checkmark group's value with no mark checked; shown in angle brackets</extracomment>
        <translation>no mark checked</translation>
    </message>
    <message id="MSG_SH_MULTI_SELECTION_CHOICE">
        <source>several marks checked</source>
        <extracomment>row of a checkmark group's value with several marks checked; shown in angle brackets</extracomment>
        <translation>several marks checked</translation>
    </message>
    <message id="MSG_SH_CHECKMARK_NAME_COLUMN">
        <source>Mark</source>
        <extracomment>column of the marks of a checkmark group</extracomment>
        <translation>Mark</translation>
    </message>
    <message id="MSG_SH_CHECKMARK_EXPORT_NAME_COLUMN">
        <source>Export name</source>
        <extracomment>column of the marks of a checkmark group</extracomment>
        <translation>Export name</translation>
    </message>
    <message id="MSH_SH_SOURCE_BATCH_NAME">
        <source>Batch name</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Batch name</translation>
    </message>
    <message id="MSH_SH_SOURCE_BATCH_PROPERTY">
        <source>Batch registration parameter</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Batch registration parameter</translation>
    </message>
    <message id="MSH_SH_SOURCE_BATCH_PAGES_COUNT">
        <source>Number of pages in the batch</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Number of pages in the batch</translation>
    </message>
    <message id="MSH_SH_SOURCE_BATCH_DOCS_COUNT">
        <source>Number of documents in the batch</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Number of documents in the batch</translation>
    </message>
    <message id="MSH_SH_SOURCE_IMAGE_SOURCE">
        <source>Image source</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Image source</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_CREATE_TIME">
        <source>Time the document was made</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Time the document was made</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_REC_TIME">
        <source>Time the document was recognized</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Time the document was recognized</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_EDIT_TIME">
        <source>Time the document was last changed</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Time the document was last changed</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_EDITOR_INFO">
        <source>Who last changed the document</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Who last changed the document</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_EXPORT_TIME">
        <source>Time the document was exported</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Time the document was exported</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_DEF_NAME">
        <source>Document definition name</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Document definition name</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_UNCERTAIN_COUNT">
        <source>Number of uncertain characters</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Number of uncertain characters</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_RECOGNIZED_COUNT">
        <source>Number of recognized characters</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Number of recognized characters</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_NUMBER">
        <source>Document number in the batch</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Document number in the batch</translation>
    </message>
    <message id="MSH_SH_SOURCE_DOC_PROPERTY">
        <source>Document registration parameter</source>
        <extracomment>source of a service field's value</extracomment>
        <translation>Document registration parameter</translation>
    </message>
    <message id="MSG_SH_SQUARE">
        <source>Square box</source>
        <extracomment>kind of check mark</extracomment>
        <translation>Square box</translation>
    </message>
    <message id="MSG_SH_EMPTY">
        <source>Empty circle</source>
        <extracomment>kind of check mark</extracomment>
        <translation>Empty circle</translation>
    </message>
    <message id="MSG_SH_AUTO_CHECKMARK">
        <source>Automatic</source>
        <extracomment>kind of check mark found by the reader</extracomment>
        <translation>Automatic</translation>
    </message>
    <message id="MSG_SH_MORLANE_PAGE_UNABLE_AUTO_CHECKMARK">
        <source>A check mark on a page with a flexible layout cannot have its kind found automatically. Choose a kind.</source>
        <translation>A check mark on a page with a flexible layout cannot have its kind found automatically. Choose a kind.</translation>
    </message>
</context>
</TS>
