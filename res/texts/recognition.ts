<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="ERR_RCG_LANGUAGE_NOT_INSTALLED">
        <source>Text in %1 cannot be recognized: the recognition data for this language is not installed.</source>
        <extracomment>%1: name of the language</extracomment>
        <translation>Text in %1 cannot be recognized: the recognition data for this language is not installed.</translation>
    </message>
    <message id="ERR_RCG_LANGUAGE_NOT_LOADED">
        <source>The recognition data for "%1" in the folder "%2" could not be loaded. It may be damaged; please reinstall it.</source>
        <extracomment>%1: Tesseract language codes such as eng+deu; %2: folder of the recognition data</extracomment>
        <translation>The recognition data for "%1" in the folder "%2" could not be loaded. It may be damaged; please reinstall it.</translation>
    </message>
    <message id="ERR_RCG_BAD_FINGERPRINT">
        <source>The stored description of a page template is damaged. Please open the document definition and save its page templates again.</source>
        <translation>The stored description of a page template is damaged. Please open the document definition and save its page templates again.</translation>
    </message>
    <message id="ERR_RCG_TEMPLATE_WITHOUT_WORDS">
        <source>The page template has too few printed words to recognize pages by. A template needs at least three words that appear once on it.</source>
        <translation>The page template has too few printed words to recognize pages by. A template needs at least three words that appear once on it.</translation>
    </message>
    <message id="ERR_RCG_PAGE_NOT_IN_PLACE">
        <source>The page "%1" could not be placed on its page template again; its fields were not read. Analyze the page again.</source>
        <extracomment>%1: name of the page</extracomment>
        <translation>The page "%1" could not be placed on its page template again; its fields were not read. Analyze the page again.</translation>
    </message>
    <message id="ERR_RCG_PAGE_FAILED">
        <source>The page could not be processed: %1</source>
        <extracomment>%1: what went wrong</extracomment>
        <translation>The page could not be processed: %1</translation>
    </message>
    <message id="MSG_RCG_TASK_CANCELLED">
        <source>The run was canceled: %1 page(s) done, %2 left.</source>
        <extracomment>%1: done, %2: left</extracomment>
        <translation>The run was canceled: %1 page(s) done, %2 left.</translation>
    </message>
    <message id="MSG_RCG_ANALYSIS_FINISHED">
        <source>Analysis finished: %1 of %2 page(s) analyzed, %3 error(s).</source>
        <extracomment>%1: pages analyzed, %2: pages, %3: errors</extracomment>
        <translation>Analysis finished: %1 of %2 page(s) analyzed, %3 error(s).</translation>
    </message>
    <message id="MSG_RCG_RECOGNITION_FINISHED">
        <source>Recognition finished: %1 of %2 page(s) read, %3 error(s).</source>
        <extracomment>%1: pages read, %2: pages, %3: errors</extracomment>
        <translation>Recognition finished: %1 of %2 page(s) read, %3 error(s).</translation>
    </message>
</context>
</TS>
