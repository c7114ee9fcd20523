<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_TREEITEM_DELETED">
        <source>&lt;deleted&gt;</source>
        <extracomment>shown in place of an item whose object was deleted</extracomment>
        <translation>&lt;deleted&gt;</translation>
    </message>
    <message id="MSG_SH_EXPANDING_ITEMS">
        <source>Expanding...</source>
        <extracomment>wait text</extracomment>
        <translation>Expanding...</translation>
    </message>
    <message id="MSG_SH_SORTING_ITEMS">
        <source>Sorting...</source>
        <extracomment>wait text</extracomment>
        <translation>Sorting...</translation>
    </message>
    <message id="MSG_SH_COLLAPSING_ITEMS">
        <source>Collapsing...</source>
        <extracomment>wait text</extracomment>
        <translation>Collapsing...</translation>
    </message>
    <message id="MSG_SH_DELETE_SELECTED_ITEMS_PROMPT">
        <source>Do you want to delete the selected items?</source>
        <translation>Do you want to delete the selected items?</translation>
    </message>
    <message id="MSG_SH_DELETING_ITEMS">
        <source>Deleting...</source>
        <extracomment>wait text</extracomment>
        <translation>Deleting...</translation>
    </message>
    <message id="MSG_SH_DROPPING_ITEMS">
        <source>Copying the dropped items...</source>
        <extracomment>wait text</extracomment>
        <translation>Copying the dropped items...</translation>
    </message>
    <message id="MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST">
        <source>A section with this name already exists in the document definition.</source>
        <translation>A section with this name already exists in the document definition.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_COUNT_INVALIDE">
        <source>Enter a number, or a minimum and a maximum separated by a hyphen (for example 1-3). The maximum cannot be less than the minimum.</source>
        <translation>Enter a number, or a minimum and a maximum separated by a hyphen (for example 1-3). The maximum cannot be less than the minimum.</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_ANNEX_PAGES_SECTION">
        <source>Annex pages</source>
        <translation>Annex pages</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_ANNEX_PAGES_ENABLE">
        <source>Documents may have annex pages</source>
        <translation>Documents may have annex pages</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_NUMBER_OF_SECTION_TIP">
        <source>How many times the section may occur in a document: a number, or a minimum and a maximum joined by a hyphen</source>
        <translation>How many times the section may occur in a document: a number, or a minimum and a maximum joined by a hyphen</translation>
    </message>
</context>
</TS>
