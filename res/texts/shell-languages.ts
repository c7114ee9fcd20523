<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_EXISTING_LANGUAGE_NAME">
        <source>A recognition language of this name exists already. Choose another name.</source>
        <translation>A recognition language of this name exists already. Choose another name.</translation>
    </message>
    <message id="MSG_SH_DELETING_LANGUAGE">
        <source>Deleting the recognition language...</source>
        <translation>Deleting the recognition language...</translation>
    </message>
    <message id="MSG_SH_DELETE_LANGUAGE_CONFIRM">
        <source>Delete the selected recognition language? Compound languages made only of it are deleted too.</source>
        <translation>Delete the selected recognition language? Compound languages made only of it are deleted too.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_PROPERTIES_CAPTION">
        <source>Properties of %1</source>
        <extracomment>%1: the language's name</extracomment>
        <translation>Properties of %1</translation>
    </message>
    <message id="MSG_SH_CUSTOM_LANGUAGE">
        <source>User language</source>
        <translation>User language</translation>
    </message>
    <message id="MSG_SH_NO_SELECTED_LANGUAGE">
        <source>Select a recognition language.</source>
        <translation>Select a recognition language.</translation>
    </message>
    <message id="MSG_SH_ENTER_LETTERS_ALPHABET">
        <source>Enter the letters of the language's alphabet.</source>
        <translation>Enter the letters of the language's alphabet.</translation>
    </message>
    <message id="MSG_SH_REGULAR_EXPRESSION_CANNT_BE_EMPTY">
        <source>Enter a regular expression, or clear the check box.</source>
        <translation>Enter a regular expression, or clear the check box.</translation>
    </message>
    <message id="MSG_SH_TOO_MANY_USER_WORDS">
        <source>The user words are too many or too long.</source>
        <translation>The user words are too many or too long.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_WIZARD_TITLE">
        <source>New Recognition Language</source>
        <translation>New Recognition Language</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_LOCALES_CAPTION">
        <source>How the Language Is Made</source>
        <translation>How the Language Is Made</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_LOCALES_TITLE">
        <source>Make a new language for one locale, or make one from existing languages.</source>
        <translation>Make a new language for one locale, or make one from existing languages.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_SOURCES_CAPTION">
        <source>Source Languages</source>
        <translation>Source Languages</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_SOURCES_TITLE">
        <source>Choose the languages the new one is made of. One language is copied; several make a compound language.</source>
        <translation>Choose the languages the new one is made of. One language is copied; several make a compound language.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_DICTIONARIES_CAPTION">
        <source>Dictionaries</source>
        <translation>Dictionaries</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_REGEXPR_CAPTION">
        <source>Regular Expression</source>
        <translation>Regular Expression</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_ALPHABET_CAPTION">
        <source>Alphabet</source>
        <translation>Alphabet</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_ALPHABET_TITLE">
        <source>Enter the letters of the new language.</source>
        <translation>Enter the letters of the new language.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_GENERAL_CAPTION">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_CREATION_GENERAL_TITLE">
        <source>Give the new language a name and a description.</source>
        <translation>Give the new language a name and a description.</translation>
    </message>
    <message id="MSG_SH_LANGUAGE_NAME">
        <source>User language %1</source>
        <extracomment>%1: a number that makes the name unique</extracomment>
        <translation>User language %1</translation>
    </message>
    <message id="MSG_SH_DEFAULT_USER_DICTIONARY_NAME">
        <source>User words</source>
        <translation>User words</translation>
    </message>
    <message id="MSG_SH_REGEXP_USED_LETTERS">
        <source>The expression uses characters that the language's character sets lack. Add them to the sets?</source>
        <translation>The expression uses characters that the language's character sets lack. Add them to the sets?</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_ALPHABET">
        <source>Alphabet of the Language</source>
        <translation>Alphabet of the Language</translation>
    </message>
    <message id="MSG_SH_DELETE_USED_LANGUAGE">
        <source>The language %1 cannot be deleted: the field %2 reads it.</source>
        <extracomment>%1: the language; %2: the first field that reads it</extracomment>
        <translation>The language %1 cannot be deleted: the field %2 reads it.</translation>
    </message>
    <message id="MSG_SH_BUILTIN_DICTIONARY_FILTER">
        <source>Show words containing...</source>
        <translation>Show words containing...</translation>
    </message>
    <message id="MSG_SH_BUILTIN_DICTIONARY_COUNT">
        <source>Words: %1</source>
        <extracomment>%1: how many words are shown</extracomment>
        <translation>Words: %1</translation>
    </message>
    <message id="MSG_SH_BUILTIN_DICTIONARY_CAPTION">
        <source>Dictionary of %1</source>
        <extracomment>%1: the locale</extracomment>
        <translation>Dictionary of %1</translation>
    </message>
    <message id="MSG_SH_BUILTIN_DICTIONARY_UNREADABLE">
        <source>The dictionary %1 cannot be read: %2.</source>
        <extracomment>%1: the file or locale; %2: why</extracomment>
        <translation>The dictionary %1 cannot be read: %2.</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_PROHIBITED">
        <source>Prohibited Characters</source>
        <translation>Prohibited Characters</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_IGNORABLE">
        <source>Ignorable Characters</source>
        <translation>Ignorable Characters</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_SEPARATORS">
        <source>Separators</source>
        <translation>Separators</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_PREFIXES">
        <source>Prefixes</source>
        <translation>Prefixes</translation>
    </message>
    <message id="MSG_SH_EDIT_LANGUAGE_SUFFIXES">
        <source>Suffixes</source>
        <translation>Suffixes</translation>
    </message>
    <message id="MSG_SH_ERROR_WHILE_LOADING_PARICIPATING_CHARACTERS">
        <source>The characters of this language could not be worked out.</source>
        <translation>The characters of this language could not be worked out.</translation>
    </message>
</context>
</TS>
