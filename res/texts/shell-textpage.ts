<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_SIMPLE_TEXT">
        <source>Simple text</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Simple text</translation>
    </message>
    <message id="MSG_SH_UNDERLINED_TEXT">
        <source>Underlined text</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Underlined text</translation>
    </message>
    <message id="MSG_SH_SIMPLE_COMB">
        <source>Comb</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Comb</translation>
    </message>
    <message id="MSG_SH_TEXT_IN_FRAME">
        <source>Text in a frame</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Text in a frame</translation>
    </message>
    <message id="MSG_SH_COMB_IN_FRAME">
        <source>Comb in a frame</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Comb in a frame</translation>
    </message>
    <message id="MSG_SH_PARTITIONED_FRAME">
        <source>Partitioned frame</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Partitioned frame</translation>
    </message>
    <message id="MSG_SH_CHAR_BOX_SERIES">
        <source>Series of character boxes</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Series of character boxes</translation>
    </message>
    <message id="MSG_SH_GREY_BOXES">
        <source>Gray boxes</source>
        <extracomment>marking of a text field's characters on the form</extracomment>
        <translation>Gray boxes</translation>
    </message>
    <message id="MSG_SH_AUTO_CASE">
        <source>As printed</source>
        <extracomment>letter case a text field's characters are given in</extracomment>
        <translation>As printed</translation>
    </message>
    <message id="MSG_SH_SMALL_CASE">
        <source>Small letters</source>
        <extracomment>letter case a text field's characters are given in</extracomment>
        <translation>Small letters</translation>
    </message>
    <message id="MSG_SH_CAPITAL_CASE">
        <source>Capital letters</source>
        <extracomment>letter case a text field's characters are given in</extracomment>
        <translation>Capital letters</translation>
    </message>
    <message id="MSG_SH_TEMPLATE_BLOCK_SAVE">
        <source>Saving the field settings...</source>
        <extracomment>status text while a property page writes fields or blocks</extracomment>
        <translation>Saving the field settings...</translation>
    </message>
    <message id="MSG_WEX_VALUE_OUT_OF_RANGE_MIN">
        <source>Please enter a whole number of at least %1.</source>
        <extracomment>%1: smallest allowed value</extracomment>
        <translation>Please enter a whole number of at least %1.</translation>
    </message>
    <message id="MSG_WEX_VALUE_OUT_OF_RANGE_MAX">
        <source>Please enter a whole number of at most %1.</source>
        <extracomment>%1: largest allowed value</extracomment>
        <translation>Please enter a whole number of at most %1.</translation>
    </message>
</context>
</TS>
