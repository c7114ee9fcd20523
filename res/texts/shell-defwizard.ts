<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_WIZ_DOCUMENT_TEMPLATE_WIZARD_TITLE">
        <source>New Document Definition</source>
        <extracomment>caption of the definition wizard</extracomment>
        <translation>New Document Definition</translation>
    </message>
    <message id="MSG_SH_WIZ_DOCUMENT_TEMPLATE_GENERAL_PAGE_TITLE">
        <source>Name the document definition and say how its text is written</source>
        <extracomment>title of the wizard's first page</extracomment>
        <translation>Name the document definition and say how its text is written</translation>
    </message>
    <message id="MSG_SH_DOCUMENT_TEMPLATE_NAME_BASE">
        <source>Document Definition %1</source>
        <extracomment>%1: number of the default definition name</extracomment>
        <translation>Document Definition %1</translation>
    </message>
    <message id="MSG_SH_WIZ_DEFINITION_NAME_LABEL">
        <source>&amp;Name:</source>
        <extracomment>label of the name edit</extracomment>
        <translation>&amp;Name:</translation>
    </message>
    <message id="MSG_SH_WIZ_DEFINITION_DESCRIPTION_LABEL">
        <source>&amp;Description:</source>
        <extracomment>label of the description edit</extracomment>
        <translation>&amp;Description:</translation>
    </message>
    <message id="MSG_SH_WIZ_LANGUAGE_LABEL">
        <source>Recognition &amp;language:</source>
        <extracomment>label of the language list</extracomment>
        <translation>Recognition &amp;language:</translation>
    </message>
    <message id="MSG_SH_WIZ_SHOW_ALL_LANGUAGES">
        <source>Show &amp;all languages</source>
        <extracomment>check box under the language list</extracomment>
        <translation>Show &amp;all languages</translation>
    </message>
    <message id="MSG_SH_WIZ_HANDPRINTED_TEXT">
        <source>&amp;Handprinted text, writing style:</source>
        <extracomment>radio button</extracomment>
        <translation>&amp;Handprinted text, writing style:</translation>
    </message>
    <message id="MSG_SH_WIZ_PRINTED_TEXT">
        <source>&amp;Machine-printed text, type:</source>
        <extracomment>radio button</extracomment>
        <translation>&amp;Machine-printed text, type:</translation>
    </message>
    <message id="MSG_SH_EXPORT_TO_SHAREPOINT">
        <source>Export to Document Management Web Service</source>
        <extracomment>name of a new definition's export profile</extracomment>
        <translation>Export to Document Management Web Service</translation>
    </message>
    <message id="MSG_SH_CREATING_NEW_LAYOUT_TEMPLATE">
        <source>Making the pages of the new document definition...</source>
        <extracomment>status while the pages are made</extracomment>
        <translation>Making the pages of the new document definition...</translation>
    </message>
    <message id="MSG_SH_AUTODETECT_FIELD">
        <source>Looking for anchors and fields...</source>
        <extracomment>status while detection runs</extracomment>
        <translation>Looking for anchors and fields...</translation>
    </message>
    <message id="MSG_SH_WIZ_PAGES_NOT_MADE">
        <source>These images could not become pages:
%1
The pages made from the other images stay.</source>
        <extracomment>%1: one line per file: its name and why</extracomment>
        <translation>These images could not become pages:
%1
The pages made from the other images stay.</translation>
    </message>
    <message id="MSG_SH_WIZ_PAGE_TEMPLATE_WIZARD_TITLE">
        <source>Add Pages</source>
        <extracomment>caption of the page wizard</extracomment>
        <translation>Add Pages</translation>
    </message>
    <message id="MSG_SH_WIZ_PAGE_TEMPLATE_IMAGE_PAGE_TITLE">
        <source>Choose the images of the new pages</source>
        <extracomment>title of the page wizard's first page</extracomment>
        <translation>Choose the images of the new pages</translation>
    </message>
    <message id="MSG_SH_ADD_NEW_PAGE_TEMPLATE">
        <source>Adding the pages...</source>
        <extracomment>status while the pages are added</extracomment>
        <translation>Adding the pages...</translation>
    </message>
    <message id="MSG_SH_WIZ_FIELDS_FOUND">
        <source>The wizard found fields on the new pages (text fields: %1, check boxes: %2). Check them in the definition editor, where fields can be drawn, moved and removed.</source>
        <extracomment>after the wizard looked for fields on new pages; %1: text fields, %2: check boxes</extracomment>
        <translation>The wizard found fields on the new pages (text fields: %1, check boxes: %2). Check them in the definition editor, where fields can be drawn, moved and removed.</translation>
    </message>
    <message id="MSG_SH_WIZ_NO_FIELDS_FOUND">
        <source>No fields of the kinds chosen were found on the new pages. Draw the fields in the definition editor, or look again there with Detect fields or anchors.</source>
        <extracomment>after the wizard looked for fields on new pages and found none</extracomment>
        <translation>No fields of the kinds chosen were found on the new pages. Draw the fields in the definition editor, or look again there with Detect fields or anchors.</translation>
    </message>
    <message id="MSG_SH_WIZ_TOO_FEW_ANCHORS">
        <source>Too few anchors were found on the new pages to match documents to them. The pages and the fields found on them stay; anchors can be added in the editor.</source>
        <extracomment>after the wizard looked for anchors and fields on new pages</extracomment>
        <translation>Too few anchors were found on the new pages to match documents to them. The pages and the fields found on them stay; anchors can be added in the editor.</translation>
    </message>
</context>
</TS>
