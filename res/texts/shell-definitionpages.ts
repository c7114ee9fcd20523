<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_TITLE">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_LABEL1095">
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_LABEL1870">
        <source>Number:</source>
        <translation>Number:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_CTL1171">
        <source>&amp;Enabled: documents may be given this definition</source>
        <translation>&amp;Enabled: documents may be given this definition</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_LABEL1449">
        <source>N&amp;ote:</source>
        <translation>N&amp;ote:</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_TITLE">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_LABEL1263">
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_CTL1171">
        <source>&amp;Independent: the section is not attached to the section before it</source>
        <translation>&amp;Independent: the section is not attached to the section before it</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_LABEL1449">
        <source>N&amp;ote:</source>
        <translation>N&amp;ote:</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_LABEL1763">
        <source>Mi&amp;nimum occurrences:</source>
        <translation>Mi&amp;nimum occurrences:</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_LABEL1764">
        <source>Ma&amp;ximum occurrences:</source>
        <translation>Ma&amp;ximum occurrences:</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_TITLE">
        <source>Flexible Description</source>
        <translation>Flexible Description</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_LABEL1924">
        <source>Description &amp;name:</source>
        <translation>Description &amp;name:</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_LABEL1925">
        <source>Description n&amp;umber:</source>
        <translation>Description n&amp;umber:</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_LABEL1767">
        <source>&amp;Comment:</source>
        <translation>&amp;Comment:</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_CTL1764">
        <source>&amp;Load Description...</source>
        <translation>&amp;Load Description...</translation>
    </message>
    <message id="DLG_SH_PROP_MORLANE_TEMPLATE_CTL1766">
        <source>&amp;Unload Description</source>
        <translation>&amp;Unload Description</translation>
    </message>
    <message id="DLG_SH_PROP_LAYOUT_TEMPLATE_IMAGES_TITLE">
        <source>Images</source>
        <translation>Images</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_TITLE">
        <source>General</source>
        <translation>General</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1947">
        <source>Page number:</source>
        <translation>Page number:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1263">
        <source>Section:</source>
        <translation>Section:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1948">
        <source>Dimension:</source>
        <translation>Dimension:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1949">
        <source>Resolution:</source>
        <translation>Resolution:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1950">
        <source>Printed size:</source>
        <translation>Printed size:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_LABEL1952">
        <source>Color type:</source>
        <translation>Color type:</translation>
    </message>
    <message id="DLG_SH_PROP_PAGE_LAYOUT_CTL1946">
        <source>&amp;Repeating: the page may follow itself more than once in a document</source>
        <translation>&amp;Repeating: the page may follow itself more than once in a document</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_TITLE">
        <source>Sequence</source>
        <translation>Sequence</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1443">
        <source>Sections in the order they follow one another in a document, with how often each may occur:</source>
        <translation>Sections in the order they follow one another in a document, with how often each may occur:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1444">
        <source>Move &amp;Up</source>
        <translation>Move &amp;Up</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1045">
        <source>Move &amp;Down</source>
        <translation>Move &amp;Down</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1417">
        <source>&amp;Annex pages: documents may end with pages of no section</source>
        <translation>&amp;Annex pages: documents may end with pages of no section</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL2008">
        <source>Sections in an&amp;y order</source>
        <translation>Sections in an&amp;y order</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1418">
        <source>Annex pages belong to the &amp;last section</source>
        <translation>Annex pages belong to the &amp;last section</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_PAGE_SEQUENCE_CTL1446">
        <source>Sections have &amp;key fields</source>
        <translation>Sections have &amp;key fields</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_LABEL1097">
        <source>&amp;Language:</source>
        <translation>&amp;Language:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1900_ALL">
        <source>Show all la&amp;nguages</source>
        <translation>Show all la&amp;nguages</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1934">
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1289">
        <source>&amp;Handprinted, in the writing style:</source>
        <translation>&amp;Handprinted, in the writing style:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1290">
        <source>&amp;Printed, of the type:</source>
        <translation>&amp;Printed, of the type:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1935">
        <source>Page analysis</source>
        <translation>Page analysis</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1822">
        <source>Find &amp;tables on the pages</source>
        <translation>Find &amp;tables on the pages</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1846">
        <source>Find &amp;pictures on the pages</source>
        <translation>Find &amp;pictures on the pages</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1847">
        <source>Find &amp;rotated text</source>
        <translation>Find &amp;rotated text</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_RECOGNITION_CTL1845">
        <source>&amp;Advanced...</source>
        <translation>&amp;Advanced...</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_FORM_TITLE">
        <source>Data Form</source>
        <translation>Data Form</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_FORM_LABEL1645">
        <source>Fields: &amp;font:</source>
        <translation>Fields: &amp;font:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_FORM_LABEL1647">
        <source>Si&amp;ze:</source>
        <translation>Si&amp;ze:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_FORM_LABEL1646">
        <source>Captions: fo&amp;nt:</source>
        <translation>Captions: fo&amp;nt:</translation>
    </message>
    <message id="DLG_SH_PROP_DOCUMENT_TEMPLATE_FORM_LABEL1648">
        <source>Siz&amp;e:</source>
        <translation>Siz&amp;e:</translation>
    </message>
    <message id="DLG_SH_PROP_LABEL_BOX_CONTROL_FORMAT_TITLE">
        <source>Format</source>
        <translation>Format</translation>
    </message>
    <message id="DLG_SH_PROP_LABEL_BOX_CONTROL_FORMAT_LABEL1263">
        <source>&amp;Text:</source>
        <translation>&amp;Text:</translation>
    </message>
    <message id="DLG_SH_PROP_LABEL_BOX_CONTROL_FORMAT_LABEL1819">
        <source>&amp;Font:</source>
        <translation>&amp;Font:</translation>
    </message>
    <message id="DLG_SH_PROP_LABEL_BOX_CONTROL_FORMAT_LABEL1818">
        <source>&amp;Size:</source>
        <translation>&amp;Size:</translation>
    </message>
    <message id="MSG_SH_FORM_LAYOUT_SAVE">
        <source>Saving the data form...</source>
        <translation>Saving the data form...</translation>
    </message>
    <message id="MSG_SH_LABEL_BOX_BLOCK">
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message id="MSG_SH_NO_LANGUAGE">
        <source>No language</source>
        <translation>No language</translation>
    </message>
    <message id="MSG_SH_HANDPRINTED_IS_NOT_SUPPORTED">
        <source>Handprinted text cannot be read in %1: the installed recognition has no handprint reader for it.</source>
        <extracomment>%1: the language</extracomment>
        <translation>Handprinted text cannot be read in %1: the installed recognition has no handprint reader for it.</translation>
    </message>
    <message id="MSG_SH_DOCUMENTTEMPLATE_ALREADY_EXIST">
        <source>Another document definition has this name. Choose another name.</source>
        <translation>Another document definition has this name. Choose another name.</translation>
    </message>
    <message id="MSG_SH_INVALID_DOCUMENT_TEMPLATE_NAME">
        <source>A document definition name may not hold any of these characters: \ | / ? " [ ] : ; * &lt; &gt;</source>
        <translation>A document definition name may not hold any of these characters: \ | / ? " [ ] : ; * &lt; &gt;</translation>
    </message>
    <message id="MSG_SH_LAYOUT_TEMPLATE_UPDATE">
        <source>Saving the sections...</source>
        <translation>Saving the sections...</translation>
    </message>
    <message id="MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM_IN_PAGE">
        <source>The minimum of section "%1" is greater than its maximum.</source>
        <extracomment>%1: the section</extracomment>
        <translation>The minimum of section "%1" is greater than its maximum.</translation>
    </message>
    <message id="MSG_SH_MINIUM_VALUE_IS_MORE_THAN_MAXIMUM">
        <source>The minimum of "%1" is greater than its maximum.</source>
        <extracomment>%1: the row (a section or the annex pages)</extracomment>
        <translation>The minimum of "%1" is greater than its maximum.</translation>
    </message>
    <message id="MSG_SH_INCORRECT_COLUMN_DATA">
        <source>Enter a whole number of 0 or more, below 2147483647 for a minimum.</source>
        <translation>Enter a whole number of 0 or more, below 2147483647 for a minimum.</translation>
    </message>
    <message id="MSG_SH_ANNEX_PAGES">
        <source>Annex pages</source>
        <translation>Annex pages</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_COLUMN">
        <source>Section</source>
        <translation>Section</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_MIN_NUMBER_COLUMN">
        <source>Minimum</source>
        <translation>Minimum</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_MAX_NUMBER_COLUMN">
        <source>Maximum</source>
        <translation>Maximum</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_KEY_FIELD_COLUMN">
        <source>Key field</source>
        <translation>Key field</translation>
    </message>
    <message id="MSG_SH_CHECK_KEY_FIELDS_TIP">
        <source>A key field tells documents apart: pages whose key field reads the same belong to one document.</source>
        <translation>A key field tells documents apart: pages whose key field reads the same belong to one document.</translation>
    </message>
    <message id="MSG_SH_NO_FLEXIBLE_DESCRIPTION">
        <source>No flexible description</source>
        <translation>No flexible description</translation>
    </message>
    <message id="MSG_SH_FLEXIBLE_DESCRIPTION_COMMENT_IS_EMPTY">
        <source>The description has no comment.</source>
        <translation>The description has no comment.</translation>
    </message>
    <message id="MSG_SH_UNLOAD_FLEXIBLE_DESCRIPTION">
        <source>Unloading the flexible description...</source>
        <translation>Unloading the flexible description...</translation>
    </message>
    <message id="MSG_SH_UNLOAD_FLEXIBLE_DESCRIPTION_ASK">
        <source>Unload the flexible description? The section becomes a section with fixed places; its fields stay. This is done at once (Undo takes it back).</source>
        <translation>Unload the flexible description? The section becomes a section with fixed places; its fields stay. This is done at once (Undo takes it back).</translation>
    </message>
    <message id="MSG_SH_FLEXIBLE_DESCRIPTION_FILTER">
        <source>Flexible descriptions (*.mld *.txt);;All files (*)</source>
        <translation>Flexible descriptions (*.mld *.txt);;All files (*)</translation>
    </message>
    <message id="MSG_SH_COL_PROPERTY">
        <source>Property</source>
        <translation>Property</translation>
    </message>
    <message id="MSG_SH_PROPERTY_DIMENSION">
        <source>Dimension</source>
        <translation>Dimension</translation>
    </message>
    <message id="MSG_SH_PROPERTY_RESOLUTION">
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message id="MSG_SH_PROPERTY_PRINTED_SIZE">
        <source>Printed size</source>
        <translation>Printed size</translation>
    </message>
    <message id="MSG_SH_PROPERTY_COLOR_MODE">
        <source>Color type</source>
        <translation>Color type</translation>
    </message>
    <message id="MSG_SH_SECTION_PAGE_TITLE">
        <source>Page %1 of %2</source>
        <extracomment>%1: the page number, %2: the section</extracomment>
        <translation>Page %1 of %2</translation>
    </message>
</context>
</TS>
