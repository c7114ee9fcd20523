<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_TEXT_FIELD_TEXT_CONTENT">
        <source>Text</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Text</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_NUMBER_CONTENT">
        <source>Number</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Number</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_DATE_CONTENT">
        <source>Date</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Date</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_CURRENCY_CONTENT">
        <source>Amount</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Amount</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_ADDRESS_CONTENT">
        <source>Address</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Address</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_NAME_CONTENT">
        <source>Name</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_SPECIAL_CONTENT">
        <source>Code</source>
        <extracomment>content kind of a text field</extracomment>
        <translation>Code</translation>
    </message>
    <message id="MSG_SH_SELECTED_LOCALES">
        <source>Languages: %1</source>
        <extracomment>%1: the languages of the fields, or that they differ</extracomment>
        <translation>Languages: %1</translation>
    </message>
    <message id="MSG_SH_GENERAL_TEXT_DESCRIPTION">
        <source>Any text in the field's language.</source>
        <translation>Any text in the field's language.</translation>
    </message>
    <message id="MSG_SH_GENERAL_TEXTNUMBER_DESCRIPTION">
        <source>A number, read as text.</source>
        <translation>A number, read as text.</translation>
    </message>
    <message id="MSG_SH_GENERAL_TEXTDATE_DESCRIPTION">
        <source>A date, read as text.</source>
        <translation>A date, read as text.</translation>
    </message>
    <message id="MSG_SH_GENERAL_TEXTCURRENCY_DESCRIPTION">
        <source>An amount, read as text.</source>
        <translation>An amount, read as text.</translation>
    </message>
    <message id="MSG_SH_GENERAL_NAME_DESCRIPTION">
        <source>A person's or a company's name.</source>
        <translation>A person's or a company's name.</translation>
    </message>
    <message id="MSG_SH_GENERAL_ADDRESS_DESCRIPTION">
        <source>An address.</source>
        <translation>An address.</translation>
    </message>
    <message id="MSG_SH_GENERAL_CODE_DESCRIPTION">
        <source>A code of letters, digits and signs.</source>
        <translation>A code of letters, digits and signs.</translation>
    </message>
    <message id="MSG_SH_GENERAL_INTEGER_NUMBER_DESCRIPTION">
        <source>A whole number.</source>
        <translation>A whole number.</translation>
    </message>
    <message id="MSG_SH_GENERAL_DOUBLE_NUMBER_DESCRIPTION">
        <source>A number, with or without a fraction.</source>
        <translation>A number, with or without a fraction.</translation>
    </message>
    <message id="MSG_SH_GENERAL_CURRENCY_DESCRIPTION">
        <source>An amount in digits.</source>
        <translation>An amount in digits.</translation>
    </message>
    <message id="MSG_SH_GENERAL_DATE_DESCRIPTION">
        <source>A date, written for example:</source>
        <translation>A date, written for example:</translation>
    </message>
    <message id="MSG_SH_MULTI_LANGUAGE_TEXT_DESCRIPTION">
        <source>Text in any of the languages.</source>
        <translation>Text in any of the languages.</translation>
    </message>
    <message id="MSG_SH_TEXT_USE_BUILTIN_DICTIONARY">
        <source>Words are checked against the language's dictionary.</source>
        <translation>Words are checked against the language's dictionary.</translation>
    </message>
    <message id="MSG_SH_TEXT_DOESNT_USE_BUILTIN_DICRIONARY">
        <source>Words are not checked against the language's dictionary.</source>
        <translation>Words are not checked against the language's dictionary.</translation>
    </message>
    <message id="MSG_SH_TEXT_NOT_UNIFORM_BUILTIN_DICTIONARY">
        <source>Some fields check words against the language's dictionary, some do not.</source>
        <translation>Some fields check words against the language's dictionary, some do not.</translation>
    </message>
    <message id="MSG_SH_TEXT_USE_USER_DICTIONARY">
        <source>The fields have words of their own.</source>
        <translation>The fields have words of their own.</translation>
    </message>
    <message id="MSG_SH_TEXT_DOESNT_USE_USER_DICRIONARY">
        <source>The fields have no words of their own.</source>
        <translation>The fields have no words of their own.</translation>
    </message>
    <message id="MSG_SH_TEXT_NOT_UNIFORM_USER_DICTIONARY">
        <source>The fields have different words of their own.</source>
        <translation>The fields have different words of their own.</translation>
    </message>
    <message id="MSG_SH_CUSTOM_PRESET_NAME">
        <source>Language: %1</source>
        <extracomment>%1: name of a prepared recognition language</extracomment>
        <translation>Language: %1</translation>
    </message>
    <message id="MSG_SH_CUSTOM_PRESET_DESCRIPTION">
        <source>%1</source>
        <extracomment>%1: what a prepared recognition language reads</extracomment>
        <translation>%1</translation>
    </message>
    <message id="MSG_SH_CONSTRAINTS_TREAT_ERRORS_AS_WARNINGS">
        <source>warnings</source>
        <extracomment>constraint descriptions: violations are warnings</extracomment>
        <translation>warnings</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_LENGTH">
        <source>length %1</source>
        <extracomment>%1: longest text allowed</extracomment>
        <translation>length %1</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_REGULAR_EXPRESSION">
        <source>expression %1</source>
        <extracomment>%1: the regular expression</extracomment>
        <translation>expression %1</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_ALLOWED_VALUES">
        <source>allowed values</source>
        <translation>allowed values</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_ALLOWED_VALUES_SOURCE">
        <source>allowed values from a source</source>
        <translation>allowed values from a source</translation>
    </message>
    <message id="MSG_SH_NUMBER_CONSTRAINT_MIN_VALUE">
        <source>at least %1</source>
        <extracomment>%1: smallest value</extracomment>
        <translation>at least %1</translation>
    </message>
    <message id="MSG_SH_NUMBER_CONSTRAINT_MAX_VALUE">
        <source>at most %1</source>
        <extracomment>%1: largest value</extracomment>
        <translation>at most %1</translation>
    </message>
    <message id="MSG_SH_DATETIME_CONSTRAINT_MIN_VALUE">
        <source>from %1</source>
        <extracomment>%1: earliest date</extracomment>
        <translation>from %1</translation>
    </message>
    <message id="MSG_SH_DATETIME_CONSTRAINT_MAX_VALUE">
        <source>to %1</source>
        <extracomment>%1: latest date</extracomment>
        <translation>to %1</translation>
    </message>
    <message id="MSG_SH_DATETIME_CONSTRAINT_RELATIVE_MIN_VALUE">
        <source>from %1 %2 before</source>
        <extracomment>%1: a count, %2: years, months or days</extracomment>
        <translation>from %1 %2 before</translation>
    </message>
    <message id="MSG_SH_DATETIME_CONSTRAINT_RELATIVE_MAX_VALUE">
        <source>to %1 %2 after</source>
        <extracomment>%1: a count, %2: years, months or days</extracomment>
        <translation>to %1 %2 after</translation>
    </message>
    <message id="MSG_SH_YEARS">
        <source>years</source>
        <translation>years</translation>
    </message>
    <message id="MSG_SH_MONTHS">
        <source>months</source>
        <translation>months</translation>
    </message>
    <message id="MSG_SH_DAYS">
        <source>days</source>
        <translation>days</translation>
    </message>
    <message id="MSG_SH_AUTOCORRECT_APPLY_ONLY_ONCE">
        <source>replacements once</source>
        <extracomment>text processing description</extracomment>
        <translation>replacements once</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_TRIM">
        <source>blanks trimmed</source>
        <extracomment>text processing description</extracomment>
        <translation>blanks trimmed</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_CAPITALIZATION">
        <source>letters: %1</source>
        <extracomment>%1: how letters are capitalized</extracomment>
        <translation>letters: %1</translation>
    </message>
    <message id="MSG_SH_TEXT_CAPITALIZATION_NONE">
        <source>as read</source>
        <translation>as read</translation>
    </message>
    <message id="MSG_SH_TEXT_CAPITALIZATION_UPPER">
        <source>upper case</source>
        <translation>upper case</translation>
    </message>
    <message id="MSG_SH_TEXT_CAPITALIZATION_LOWER">
        <source>lower case</source>
        <translation>lower case</translation>
    </message>
    <message id="MSG_SH_TEXT_CAPITALIZATION_FIRST_UPPER">
        <source>first letter upper case</source>
        <translation>first letter upper case</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_WORD_AUTOREPLACE">
        <source>words replaced</source>
        <extracomment>text processing description</extracomment>
        <translation>words replaced</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_SYMBOL_AUTOREPLACE">
        <source>characters replaced</source>
        <extracomment>text processing description</extracomment>
        <translation>characters replaced</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_AUTOCORRECT_SCRIPT">
        <source>corrected by a script</source>
        <extracomment>text processing description</extracomment>
        <translation>corrected by a script</translation>
    </message>
    <message id="ERR_SH_REGEXP_EXPRESSION_TOO_COMPLEX">
        <source>The language of the field "%1" would be too complex to read. Nothing was changed.</source>
        <extracomment>%1: name of the field</extracomment>
        <translation>The language of the field "%1" would be too complex to read. Nothing was changed.</translation>
    </message>
</context>
</TS>
