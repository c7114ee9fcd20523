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
        <source>Field "%1" has no region on any page template and will not be recognised.</source>
        <translation>Field "%1" has no region on any page template and will not be recognised.</translation>
    </message>
</context>
</TS>
