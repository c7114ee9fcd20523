<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_COLUMNLABEL">
        <source>Column with the values:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE columnLabel</extracomment>
        <translation>Column with the values:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_CONNECTIONLABEL">
        <source>Connection:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE connectionLabel</extracomment>
        <translation>Connection:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_CTL2083">
        <source>Browse...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE ctl2083</extracomment>
        <translation>Browse...</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_CTL2116">
        <source>A text file, one value per line</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE ctl2116</extracomment>
        <translation>A text file, one value per line</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_CTL2117">
        <source>A column of a database table</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE ctl2117</extracomment>
        <translation>A column of a database table</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_CTL2119">
        <source>Connect...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE ctl2119</extracomment>
        <translation>Connect...</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_FILELABEL">
        <source>File:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE fileLabel</extracomment>
        <translation>File:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_SCHEMALABEL">
        <source>Schema:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE schemaLabel</extracomment>
        <translation>Schema:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_TABLELABEL">
        <source>Table:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE tableLabel</extracomment>
        <translation>Table:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_EXTERNAL_SOURCE_TITLE">
        <source>Source of Allowed Values</source>
        <extracomment>title of IDD_SH_ALLOWED_VALUES_EXTERNAL_SOURCE</extracomment>
        <translation>Source of Allowed Values</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL1875">
        <source>Add...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl1875</extracomment>
        <translation>Add...</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL1876">
        <source>Edit...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl1876</extracomment>
        <translation>Edit...</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL1877">
        <source>Delete</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl1877</extracomment>
        <translation>Delete</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL2083">
        <source>Import...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl2083</extracomment>
        <translation>Import...</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL2114">
        <source>Also take values from a source:</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl2114</extracomment>
        <translation>Also take values from a source:</translation>
    </message>
    <message id="DLG_SH_ALLOWED_VALUES_PROPERTIES_CTL2115">
        <source>Source...</source>
        <extracomment>IDD_SH_ALLOWED_VALUES_PROPERTIES ctl2115</extracomment>
        <translation>Source...</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_CTL1735">
        <source>Check the date range</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS ctl1735</extracomment>
        <translation>Check the date range</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_CTL1736">
        <source>Between two dates</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS ctl1736</extracomment>
        <translation>Between two dates</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_CTL1737">
        <source>Around the day of checking</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS ctl1737</extracomment>
        <translation>Around the day of checking</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_CTL2025">
        <source>Report a date outside the range as a warning</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS ctl2025</extracomment>
        <translation>Report a date outside the range as a warning</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_MAXCOUNTLABEL">
        <source>Ahead:</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS maxCountLabel</extracomment>
        <translation>Ahead:</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_MAXDATELABEL">
        <source>Latest date:</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS maxDateLabel</extracomment>
        <translation>Latest date:</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_MINCOUNTLABEL">
        <source>Back:</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS minCountLabel</extracomment>
        <translation>Back:</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_MINDATELABEL">
        <source>Earliest date:</source>
        <extracomment>IDD_SH_DATETIME_CONSTRAINTS minDateLabel</extracomment>
        <translation>Earliest date:</translation>
    </message>
    <message id="DLG_SH_DATETIME_CONSTRAINTS_TITLE">
        <source>Date Range</source>
        <extracomment>title of IDD_SH_DATETIME_CONSTRAINTS</extracomment>
        <translation>Date Range</translation>
    </message>
    <message id="DLG_SH_MULTI_LANGUAGE_SELECT_DIALOG_CTL2029">
        <source>Choose...</source>
        <extracomment>IDD_SH_MULTI_LANGUAGE_SELECT_DIALOG ctl2029</extracomment>
        <translation>Choose...</translation>
    </message>
    <message id="DLG_SH_MULTI_LANGUAGE_SELECT_DIALOG_LANGUAGESLABEL">
        <source>Languages:</source>
        <extracomment>IDD_SH_MULTI_LANGUAGE_SELECT_DIALOG languagesLabel</extracomment>
        <translation>Languages:</translation>
    </message>
    <message id="DLG_SH_NEW_ALLOWED_VALUE_TEXT_CTL2101">
        <source>Add and Continue</source>
        <extracomment>IDD_SH_NEW_ALLOWED_VALUE_TEXT ctl2101</extracomment>
        <translation>Add and Continue</translation>
    </message>
    <message id="DLG_SH_NEW_ALLOWED_VALUE_TEXT_TITLE">
        <source>New Allowed Value</source>
        <extracomment>title of IDD_SH_NEW_ALLOWED_VALUE_TEXT</extracomment>
        <translation>New Allowed Value</translation>
    </message>
    <message id="DLG_SH_NEW_ALLOWED_VALUE_TEXT_VALUELABEL">
        <source>Allowed text:</source>
        <extracomment>IDD_SH_NEW_ALLOWED_VALUE_TEXT valueLabel</extracomment>
        <translation>Allowed text:</translation>
    </message>
    <message id="DLG_SH_NEW_DICTIONARY_ITEM_TITLE">
        <source>New Word</source>
        <extracomment>title of IDD_SH_NEW_DICTIONARY_ITEM</extracomment>
        <translation>New Word</translation>
    </message>
    <message id="DLG_SH_NEW_DICTIONARY_ITEM_WORDLABEL">
        <source>Word:</source>
        <extracomment>IDD_SH_NEW_DICTIONARY_ITEM wordLabel</extracomment>
        <translation>Word:</translation>
    </message>
    <message id="DLG_SH_NUMBER_CONSTRAINTS_CTL1730">
        <source>Check the value range</source>
        <extracomment>IDD_SH_NUMBER_CONSTRAINTS ctl1730</extracomment>
        <translation>Check the value range</translation>
    </message>
    <message id="DLG_SH_NUMBER_CONSTRAINTS_CTL2025">
        <source>Report a value outside the range as a warning</source>
        <extracomment>IDD_SH_NUMBER_CONSTRAINTS ctl2025</extracomment>
        <translation>Report a value outside the range as a warning</translation>
    </message>
    <message id="DLG_SH_NUMBER_CONSTRAINTS_MAXIMUMLABEL">
        <source>Highest number allowed:</source>
        <extracomment>IDD_SH_NUMBER_CONSTRAINTS maximumLabel</extracomment>
        <translation>Highest number allowed:</translation>
    </message>
    <message id="DLG_SH_NUMBER_CONSTRAINTS_MINIMUMLABEL">
        <source>Lowest number allowed:</source>
        <extracomment>IDD_SH_NUMBER_CONSTRAINTS minimumLabel</extracomment>
        <translation>Lowest number allowed:</translation>
    </message>
    <message id="DLG_SH_NUMBER_CONSTRAINTS_TITLE">
        <source>Value Range</source>
        <extracomment>title of IDD_SH_NUMBER_CONSTRAINTS</extracomment>
        <translation>Value Range</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_CONTENT_SETTINGS_CHOICELABEL">
        <source>Content:</source>
        <extracomment>IDD_SH_PROP_TEXT_CONTENT_SETTINGS choiceLabel</extracomment>
        <translation>Content:</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_CONTENT_SETTINGS_TITLE">
        <source>Content Settings</source>
        <extracomment>title of IDD_SH_PROP_TEXT_CONTENT_SETTINGS</extracomment>
        <translation>Content Settings</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_CUSTOM_CTL1167">
        <source>Delete</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_CUSTOM ctl1167</extracomment>
        <translation>Delete</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_CUSTOM_CTL40072">
        <source>New...</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_CUSTOM ctl40072</extracomment>
        <translation>New...</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_CUSTOM_CTL40077">
        <source>Properties...</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_CUSTOM ctl40077</extracomment>
        <translation>Properties...</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_CUSTOM_LANGUAGESLABEL">
        <source>Recognition language:</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_CUSTOM languagesLabel</extracomment>
        <translation>Recognition language:</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_DATE_CTL1990">
        <source>Month as a name</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_DATE ctl1990</extracomment>
        <translation>Month as a name</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_DATE_CTL1991">
        <source>Day of the week</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_DATE ctl1991</extracomment>
        <translation>Day of the week</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_DATE_CTL1992">
        <source>Time of day</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_DATE ctl1992</extracomment>
        <translation>Time of day</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_FORMAT_DATE_CONSTRAINTS_ORDERLABEL">
        <source>Order of day, month and year:</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_FORMAT_DATE_CONSTRAINTS orderLabel</extracomment>
        <translation>Order of day, month and year:</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_FORMAT_NUMBER_CONSTRAINTS_CTL2011">
        <source>Whole numbers only</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_FORMAT_NUMBER_CONSTRAINTS ctl2011</extracomment>
        <translation>Whole numbers only</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_TEXT_CTL1633">
        <source>Use the dictionary of the language</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_TEXT ctl1633</extracomment>
        <translation>Use the dictionary of the language</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_TEXT_CTL2046">
        <source>Use a user dictionary</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_TEXT ctl2046</extracomment>
        <translation>Use a user dictionary</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_TEXT_CTL2047">
        <source>Dictionary...</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_TEXT ctl2047</extracomment>
        <translation>Dictionary...</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_TEXT_SPECIAL_CTL2046">
        <source>Use a user dictionary</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_TEXT_SPECIAL ctl2046</extracomment>
        <translation>Use a user dictionary</translation>
    </message>
    <message id="DLG_SH_PROP_TEXT_TYPE_TEXT_SPECIAL_CTL2047">
        <source>Dictionary...</source>
        <extracomment>IDD_SH_PROP_TEXT_TYPE_TEXT_SPECIAL ctl2047</extracomment>
        <translation>Dictionary...</translation>
    </message>
    <message id="DLG_SH_REGEXP_PROPERTIES_CTL1715">
        <source>Insert</source>
        <extracomment>IDD_SH_REGEXP_PROPERTIES ctl1715</extracomment>
        <translation>Insert</translation>
    </message>
    <message id="DLG_SH_REGEXP_PROPERTIES_CTL2097">
        <source>Message shown when a value does not match:</source>
        <extracomment>IDD_SH_REGEXP_PROPERTIES ctl2097</extracomment>
        <translation>Message shown when a value does not match:</translation>
    </message>
    <message id="DLG_SH_REGEXP_PROPERTIES_EXPRESSIONLABEL">
        <source>Regular expression:</source>
        <extracomment>IDD_SH_REGEXP_PROPERTIES expressionLabel</extracomment>
        <translation>Regular expression:</translation>
    </message>
    <message id="DLG_SH_SINGLE_LANGUAGE_SELECT_DIALOG_CTL2104">
        <source>Show languages without a dictionary too</source>
        <extracomment>IDD_SH_SINGLE_LANGUAGE_SELECT_DIALOG ctl2104</extracomment>
        <translation>Show languages without a dictionary too</translation>
    </message>
    <message id="DLG_SH_SINGLE_LANGUAGE_SELECT_DIALOG_LANGUAGELABEL">
        <source>Language:</source>
        <extracomment>IDD_SH_SINGLE_LANGUAGE_SELECT_DIALOG languageLabel</extracomment>
        <translation>Language:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_CTL2136">
        <source>Browse...</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION ctl2136</extracomment>
        <translation>Browse...</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_DATABASELABEL">
        <source>Database:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION databaseLabel</extracomment>
        <translation>Database:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_DRIVERLABEL">
        <source>Database kind:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION driverLabel</extracomment>
        <translation>Database kind:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_HOSTLABEL">
        <source>Host:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION hostLabel</extracomment>
        <translation>Host:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_PASSWORDLABEL">
        <source>Password:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION passwordLabel</extracomment>
        <translation>Password:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_PASSWORDNOTE">
        <source>The password is kept in the desktop keyring, never in the project.</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION passwordNote</extracomment>
        <translation>The password is kept in the desktop keyring, never in the project.</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_PORTLABEL">
        <source>Port:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION portLabel</extracomment>
        <translation>Port:</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_TITLE">
        <source>Database Connection</source>
        <extracomment>title of IDD_SH_SOURCE_CONNECTION</extracomment>
        <translation>Database Connection</translation>
    </message>
    <message id="DLG_SH_SOURCE_CONNECTION_USERLABEL">
        <source>User:</source>
        <extracomment>IDD_SH_SOURCE_CONNECTION userLabel</extracomment>
        <translation>User:</translation>
    </message>
    <message id="DLG_SH_TEXT_CONSTRAINTS_CHARACTERSLABEL">
        <source>characters</source>
        <extracomment>IDD_SH_TEXT_CONSTRAINTS charactersLabel</extracomment>
        <translation>characters</translation>
    </message>
    <message id="DLG_SH_TEXT_CONSTRAINTS_CTL1722">
        <source>Limit the length to</source>
        <extracomment>IDD_SH_TEXT_CONSTRAINTS ctl1722</extracomment>
        <translation>Limit the length to</translation>
    </message>
    <message id="DLG_SH_TEXT_CONSTRAINTS_CTL2025">
        <source>Report a violation as a warning</source>
        <extracomment>IDD_SH_TEXT_CONSTRAINTS ctl2025</extracomment>
        <translation>Report a violation as a warning</translation>
    </message>
    <message id="DLG_SH_TEXT_CONSTRAINTS_TITLE">
        <source>Text Constraints</source>
        <extracomment>title of IDD_SH_TEXT_CONSTRAINTS</extracomment>
        <translation>Text Constraints</translation>
    </message>
    <message id="DLG_SH_TEXT_CONSTRAINTS_TYPELABEL">
        <source>Constraint:</source>
        <extracomment>IDD_SH_TEXT_CONSTRAINTS typeLabel</extracomment>
        <translation>Constraint:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CAPITALIZATIONLABEL">
        <source>Capitalization:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING capitalizationLabel</extracomment>
        <translation>Capitalization:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL1717">
        <source>Remove blanks at both ends</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl1717</extracomment>
        <translation>Remove blanks at both ends</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL1890">
        <source>Word Replacements...</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl1890</extracomment>
        <translation>Word Replacements...</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL1892">
        <source>Symbol Substitutions...</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl1892</extracomment>
        <translation>Symbol Substitutions...</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL2052">
        <source>Run the corrections once only</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl2052</extracomment>
        <translation>Run the corrections once only</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL2083">
        <source>Script...</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl2083</extracomment>
        <translation>Script...</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_CTL2126">
        <source>Correct the value with a script</source>
        <extracomment>IDD_SH_TEXT_PROCESSING ctl2126</extracomment>
        <translation>Correct the value with a script</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_CTL1893">
        <source>Delete</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT ctl1893</extracomment>
        <translation>Delete</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_CTL1894">
        <source>Add</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT ctl1894</extracomment>
        <translation>Add</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_INPUTLABEL">
        <source>Symbols:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT inputLabel</extracomment>
        <translation>Symbols:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_MODELABEL">
        <source>Where:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT modeLabel</extracomment>
        <translation>Where:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_OUTPUTLABEL">
        <source>Replace with:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT outputLabel</extracomment>
        <translation>Replace with:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT_TITLE">
        <source>Symbol Substitutions</source>
        <extracomment>title of IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT</extracomment>
        <translation>Symbol Substitutions</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_TITLE">
        <source>Text Processing</source>
        <extracomment>title of IDD_SH_TEXT_PROCESSING</extracomment>
        <translation>Text Processing</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL1862">
        <source>Add</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl1862</extracomment>
        <translation>Add</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL1863">
        <source>Delete</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl1863</extracomment>
        <translation>Delete</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL1885">
        <source>Exact match</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl1885</extracomment>
        <translation>Exact match</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL1886">
        <source>Similar words too</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl1886</extracomment>
        <translation>Similar words too</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL1889">
        <source>Match case</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl1889</extracomment>
        <translation>Match case</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_CTL2106">
        <source>Whole field only</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT ctl2106</extracomment>
        <translation>Whole field only</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_FINDLABEL">
        <source>Find:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT findLabel</extracomment>
        <translation>Find:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_PUTLABEL">
        <source>Replace with:</source>
        <extracomment>IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT putLabel</extracomment>
        <translation>Replace with:</translation>
    </message>
    <message id="DLG_SH_TEXT_PROCESSING_WORD_REPLACEMENT_TITLE">
        <source>Word Replacements</source>
        <extracomment>title of IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT</extracomment>
        <translation>Word Replacements</translation>
    </message>
    <message id="DLG_SH_USER_DICTIONARY_CTL1635">
        <source>Add...</source>
        <extracomment>IDD_SH_USER_DICTIONARY ctl1635</extracomment>
        <translation>Add...</translation>
    </message>
    <message id="DLG_SH_USER_DICTIONARY_CTL1636">
        <source>Edit...</source>
        <extracomment>IDD_SH_USER_DICTIONARY ctl1636</extracomment>
        <translation>Edit...</translation>
    </message>
    <message id="DLG_SH_USER_DICTIONARY_CTL1637">
        <source>Delete</source>
        <extracomment>IDD_SH_USER_DICTIONARY ctl1637</extracomment>
        <translation>Delete</translation>
    </message>
    <message id="DLG_SH_USER_DICTIONARY_CTL1708">
        <source>Import...</source>
        <extracomment>IDD_SH_USER_DICTIONARY ctl1708</extracomment>
        <translation>Import...</translation>
    </message>
    <message id="DLG_SH_USER_DICTIONARY_TITLE">
        <source>User Dictionary</source>
        <extracomment>title of IDD_SH_USER_DICTIONARY</extracomment>
        <translation>User Dictionary</translation>
    </message>
    <message id="ERR_SH_LOCALE_ISNT_INSTALLED">
        <source>The language %1 is not known on this computer.</source>
        <extracomment>%1: the language</extracomment>
        <translation>The language %1 is not known on this computer.</translation>
    </message>
    <message id="ERR_SH_WORD_FILE_UNREADABLE">
        <source>The words of "%1" cannot be read: %2 Nothing was added.</source>
        <extracomment>%1: the file; %2: the reason</extracomment>
        <translation>The words of "%1" cannot be read: %2 Nothing was added.</translation>
    </message>
    <message id="MSG_SH_ALLOWED_VALUES_FILE_DOES_NOT_EXIST">
        <source>There is no file "%1".</source>
        <extracomment>%1: the path</extracomment>
        <translation>There is no file "%1".</translation>
    </message>
    <message id="MSG_SH_ALLOWED_VALUES_PATH_IS_RELATIVE">
        <source>Give the full path of the file, not "%1": the file is read by every station that checks the field.</source>
        <extracomment>%1: the path</extracomment>
        <translation>Give the full path of the file, not "%1": the file is read by every station that checks the field.</translation>
    </message>
    <message id="MSG_SH_ALLOWED_VALUES_SOURCE_IS_DATABASE">
        <source>Values are also taken from a database column.</source>
        <translation>Values are also taken from a database column.</translation>
    </message>
    <message id="MSG_SH_ALLOWED_VALUES_SOURCE_IS_FILE">
        <source>Values are also taken from a text file.</source>
        <translation>Values are also taken from a text file.</translation>
    </message>
    <message id="MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS">
        <source>This value is in the list already.</source>
        <translation>This value is in the list already.</translation>
    </message>
    <message id="MSG_SH_AUTOCORRECT_SCRIPT_NAME">
        <source>Autocorrect script</source>
        <extracomment>caption of a script</extracomment>
        <translation>Autocorrect script</translation>
    </message>
    <message id="MSG_SH_BROWSE_ALLOWED_VALUES_SOURCE">
        <source>Source of Allowed Values</source>
        <extracomment>file dialog title</extracomment>
        <translation>Source of Allowed Values</translation>
    </message>
    <message id="MSG_SH_BUTTON_TEXT_CLOSE">
        <source>Close</source>
        <extracomment>button</extracomment>
        <translation>Close</translation>
    </message>
    <message id="MSG_SH_DATETIME_EMPTY">
        <source>Pick a date.</source>
        <translation>Pick a date.</translation>
    </message>
    <message id="MSG_SH_DATE_ORDER_DAY_MONTH_YEAR">
        <source>Day, month, year</source>
        <extracomment>date order</extracomment>
        <translation>Day, month, year</translation>
    </message>
    <message id="MSG_SH_DATE_ORDER_MONTH_DAY_YEAR">
        <source>Month, day, year</source>
        <extracomment>date order</extracomment>
        <translation>Month, day, year</translation>
    </message>
    <message id="MSG_SH_DATE_ORDER_YEAR_MONTH_DAY">
        <source>Year, month, day</source>
        <extracomment>date order</extracomment>
        <translation>Year, month, day</translation>
    </message>
    <message id="MSG_SH_DATE_VALUE_IS_NOT_DEFINED">
        <source>Field "%1" has no date for this bound: pick one.</source>
        <extracomment>%1: the field</extracomment>
        <translation>Field "%1" has no date for this bound: pick one.</translation>
    </message>
    <message id="MSG_SH_DBSHEMA_NOT_CHOOSED">
        <source>(no schema)</source>
        <extracomment>schema list entry</extracomment>
        <translation>(no schema)</translation>
    </message>
    <message id="MSG_SH_DICTIONARY_WORD_ALREADY_EXISTS">
        <source>The dictionary holds this word already.</source>
        <translation>The dictionary holds this word already.</translation>
    </message>
    <message id="MSG_SH_EDIT_ALLOWED_VALUE_CAPTION">
        <source>Edit Allowed Value</source>
        <extracomment>caption</extracomment>
        <translation>Edit Allowed Value</translation>
    </message>
    <message id="MSG_SH_EDIT_DICTIONARY_WORD_CAPTION">
        <source>Edit Word</source>
        <extracomment>caption</extracomment>
        <translation>Edit Word</translation>
    </message>
    <message id="MSG_SH_EMPTY_ALLOWED_VALUE">
        <source>(empty)</source>
        <extracomment>the empty value in a list of allowed values</extracomment>
        <translation>(empty)</translation>
    </message>
    <message id="MSG_SH_EXACT_MATCH_REPLACEMENT">
        <source>Exact</source>
        <extracomment>kind of match</extracomment>
        <translation>Exact</translation>
    </message>
    <message id="MSG_SH_FUZZY_MATCH_REPLACEMENT">
        <source>Similar</source>
        <extracomment>kind of match</extracomment>
        <translation>Similar</translation>
    </message>
    <message id="MSG_SH_IGNORE_CASE_REPLACEMENT">
        <source>Any case</source>
        <extracomment>case of a match</extracomment>
        <translation>Any case</translation>
    </message>
    <message id="MSG_SH_IMPORT_ALLOWED_VALUES_TEXT">
        <source>Word lists</source>
        <extracomment>file filter</extracomment>
        <translation>Word lists</translation>
    </message>
    <message id="MSG_SH_INPUT_SYMBOLS_ALREADY_EXISTS">
        <source>Another substitution replaces one of these symbols already.</source>
        <translation>Another substitution replaces one of these symbols already.</translation>
    </message>
    <message id="MSG_SH_INPUT_SYMBOL_IN_OUTPUT">
        <source>Another substitution puts "%1", which this one would replace.</source>
        <extracomment>%1: the symbol</extracomment>
        <translation>Another substitution puts "%1", which this one would replace.</translation>
    </message>
    <message id="MSG_SH_LOCALES_SET_WILL_BE_CHANGED">
        <source>A recognition language you choose reads one language: only the first of the languages is kept. Go on?</source>
        <translation>A recognition language you choose reads one language: only the first of the languages is kept. Go on?</translation>
    </message>
    <message id="MSG_SH_MATCH_CASE_REPLACEMENT">
        <source>Same case</source>
        <extracomment>case of a match</extracomment>
        <translation>Same case</translation>
    </message>
    <message id="MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM">
        <source>The minimum of field "%1" must be less than its maximum.</source>
        <extracomment>%1: the field</extracomment>
        <translation>The minimum of field "%1" must be less than its maximum.</translation>
    </message>
    <message id="MSG_SH_NEUTRAL_LANGUAGE">
        <source>No language</source>
        <extracomment>empty set of languages</extracomment>
        <translation>No language</translation>
    </message>
    <message id="MSG_SH_NO_LANGUAGE_SELECTED">
        <source>Choose one recognition language.</source>
        <translation>Choose one recognition language.</translation>
    </message>
    <message id="MSG_SH_OUTPUT_SYMBOL_IN_INPUT">
        <source>Another substitution replaces "%1", which this one puts.</source>
        <extracomment>%1: the symbol</extracomment>
        <translation>Another substitution replaces "%1", which this one puts.</translation>
    </message>
    <message id="MSG_SH_OUTPUT_SYMBOL_IS_CONTAIN_IN_INPUT_SET">
        <source>A symbol cannot be replaced by one of the symbols it replaces.</source>
        <translation>A symbol cannot be replaced by one of the symbols it replaces.</translation>
    </message>
    <message id="MSG_SH_RELATIVE_INTERVAL_IS_EMPTY">
        <source>The date range of field "%1" is empty: set a count back, ahead or both.</source>
        <extracomment>%1: the field</extracomment>
        <translation>The date range of field "%1" is empty: set a count back, ahead or both.</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_CASE_NAME">
        <source>Case</source>
        <extracomment>column</extracomment>
        <translation>Case</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_EXACT_NAME">
        <source>Match</source>
        <extracomment>column</extracomment>
        <translation>Match</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_SUBST_MODE">
        <source>Where</source>
        <extracomment>column</extracomment>
        <translation>Where</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_WHAT_NAME">
        <source>Find</source>
        <extracomment>column</extracomment>
        <translation>Find</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_WITH_NAME">
        <source>Replace with</source>
        <extracomment>column</extracomment>
        <translation>Replace with</translation>
    </message>
    <message id="MSG_SH_REPLACEMENT_LIST_COLUMN_WORDS_NAME">
        <source>Where</source>
        <extracomment>column</extracomment>
        <translation>Where</translation>
    </message>
    <message id="MSG_SH_SOURCE_DRIVER_POSTGRESQL">
        <source>PostgreSQL server</source>
        <extracomment>database kind</extracomment>
        <translation>PostgreSQL server</translation>
    </message>
    <message id="MSG_SH_SOURCE_DRIVER_SQLITE">
        <source>SQLite database file</source>
        <extracomment>database kind</extracomment>
        <translation>SQLite database file</translation>
    </message>
    <message id="MSG_SH_SOURCE_PASSWORD_NOT_KEPT">
        <source>No desktop keyring answers: the password was not kept and will be asked for when the database is read.</source>
        <translation>No desktop keyring answers: the password was not kept and will be asked for when the database is read.</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_ADD">
        <source>Add</source>
        <extracomment>button</extracomment>
        <translation>Add</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_MODE_PREFIX">
        <source>At the start</source>
        <extracomment>where a symbol is replaced</extracomment>
        <translation>At the start</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_MODE_PREFIX_AND_SUFFIX">
        <source>At the start and at the end</source>
        <extracomment>where a symbol is replaced</extracomment>
        <translation>At the start and at the end</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_MODE_SUFFIX">
        <source>At the end</source>
        <extracomment>where a symbol is replaced</extracomment>
        <translation>At the end</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_MODE_WHOLE">
        <source>Anywhere</source>
        <extracomment>where a symbol is replaced</extracomment>
        <translation>Anywhere</translation>
    </message>
    <message id="MSG_SH_SYMBOL_SUBSTITUTION_MODIFY">
        <source>Change</source>
        <extracomment>button</extracomment>
        <translation>Change</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_TYPE_ALLOWED_VALUES">
        <source>List of allowed values</source>
        <extracomment>kind of a text constraint</extracomment>
        <translation>List of allowed values</translation>
    </message>
    <message id="MSG_SH_TEXT_CONSTRAINT_TYPE_REGULAR_EXPRESSION">
        <source>Regular expression</source>
        <extracomment>kind of a text constraint</extracomment>
        <translation>Regular expression</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_CUSTOM_CONTENT">
        <source>A recognition language I choose</source>
        <extracomment>content choice</extracomment>
        <translation>A recognition language I choose</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_GENERAL_CONTENT">
        <source>Built from the data type</source>
        <extracomment>content choice</extracomment>
        <translation>Built from the data type</translation>
    </message>
    <message id="MSG_SH_TEXT_FIELD_PROCESS_AS_TEXT">
        <source>(processed as text)</source>
        <extracomment>caption addition</extracomment>
        <translation>(processed as text)</translation>
    </message>
    <message id="MSG_SH_TEXT_FILE">
        <source>Text files</source>
        <extracomment>file filter</extracomment>
        <translation>Text files</translation>
    </message>
    <message id="MSG_SH_TEXT_PROCESSING_ALLOWED_VALUES_DELETE_CONFIRM">
        <source>Delete the selected values?</source>
        <translation>Delete the selected values?</translation>
    </message>
    <message id="MSG_SH_TEXT_USED_AS_INPUT">
        <source>Another replacement finds this text: it cannot be put in its place.</source>
        <translation>Another replacement finds this text: it cannot be put in its place.</translation>
    </message>
    <message id="MSG_SH_TEXT_USED_AS_OUTPUT">
        <source>Another replacement puts this text: it cannot be replaced in turn.</source>
        <translation>Another replacement puts this text: it cannot be replaced in turn.</translation>
    </message>
    <message id="MSG_SH_TEXT_USER_DICTIONARY_WORD_DELETE_CONFIRM">
        <source>Delete the selected words?</source>
        <translation>Delete the selected words?</translation>
    </message>
    <message id="MSG_SH_VALUE_TYPE_WILL_BE_CHANGED">
        <source>The data type of the selected fields will be built again for these languages. Go on?</source>
        <translation>The data type of the selected fields will be built again for these languages. Go on?</translation>
    </message>
    <message id="MSG_SH_WHOLE_FIELD_MATCH_REPLACEMENT">
        <source>Whole field</source>
        <extracomment>where a replacement applies</extracomment>
        <translation>Whole field</translation>
    </message>
    <message id="MSG_SH_WORD_FILE_CANNOT_OPEN">
        <source>it cannot be opened.</source>
        <extracomment>reason</extracomment>
        <translation>it cannot be opened.</translation>
    </message>
    <message id="MSG_SH_WORD_FILE_LINE_TOO_LONG">
        <source>a line is longer than 65,536 characters.</source>
        <extracomment>reason</extracomment>
        <translation>a line is longer than 65,536 characters.</translation>
    </message>
    <message id="MSG_SH_WORD_FILE_NOT_REGULAR">
        <source>it is no regular file.</source>
        <extracomment>reason</extracomment>
        <translation>it is no regular file.</translation>
    </message>
    <message id="MSG_SH_WORD_FILE_NOT_TEXT">
        <source>it is no text in UTF-16, UTF-8 or the system code page.</source>
        <extracomment>reason</extracomment>
        <translation>it is no text in UTF-16, UTF-8 or the system code page.</translation>
    </message>
    <message id="MSG_SH_WORD_FILE_TOO_LARGE">
        <source>it is larger than 32 MB.</source>
        <extracomment>reason</extracomment>
        <translation>it is larger than 32 MB.</translation>
    </message>
    <message id="MSG_SH_WORD_MATCH_REPLACEMENT">
        <source>Single words</source>
        <extracomment>where a replacement applies</extracomment>
        <translation>Single words</translation>
    </message>
    <message id="MSH_SH_CREATE_UNIFIED_SCRIPT">
        <source>The selected fields have different scripts. Make one script for all of them?</source>
        <translation>The selected fields have different scripts. Make one script for all of them?</translation>
    </message>
</context>
</TS>
