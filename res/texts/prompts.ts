<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="PROMPT_57634">
        <source>Copies the selection to the clipboard.</source>
        <extracomment>status bar prompt of Copy</extracomment>
        <translation>Copies the selection to the clipboard.</translation>
    </message>
    <message id="PROMPT_57642">
        <source>Selects everything.</source>
        <extracomment>status bar prompt of Select All</extracomment>
        <translation>Selects everything.</translation>
    </message>
    <message id="PROMPT_57636">
        <source>Finds a text.</source>
        <extracomment>status bar prompt of Find</extracomment>
        <translation>Finds a text.</translation>
    </message>
    <message id="PROMPT_40231">
        <source>Finds the next occurrence of the text.</source>
        <extracomment>status bar prompt of Find Next</extracomment>
        <translation>Finds the next occurrence of the text.</translation>
    </message>
    <message id="PROMPT_40893">
        <source>Saves all messages to a text file.</source>
        <extracomment>status bar prompt of Export</extracomment>
        <translation>Saves all messages to a text file.</translation>
    </message>
    <message id="PROMPT_41108">
        <source>Chooses which columns the list shows, in which order and how wide.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Chooses which columns the list shows, in which order and how wide.</translation>
    </message>
    <message id="PROMPT_41110">
        <source>Shows the list in its original order.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the list in its original order.</translation>
    </message>
    <message id="PROMPT_40004">
        <source>Inserts a repetition of the preceding piece any number of times.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a repetition of the preceding piece any number of times.</translation>
    </message>
    <message id="PROMPT_40005">
        <source>Inserts a class of characters that you pick.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a class of characters that you pick.</translation>
    </message>
    <message id="PROMPT_40006">
        <source>Inserts a class of all characters except those you pick.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a class of all characters except those you pick.</translation>
    </message>
    <message id="PROMPT_40007">
        <source>Inserts an alternative.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts an alternative.</translation>
    </message>
    <message id="PROMPT_40008">
        <source>Inserts a number of repetitions of the preceding piece.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a number of repetitions of the preceding piece.</translation>
    </message>
    <message id="PROMPT_40009">
        <source>Inserts any lowercase letter of the language.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any lowercase letter of the language.</translation>
    </message>
    <message id="PROMPT_40010">
        <source>Inserts any uppercase letter of the language.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any uppercase letter of the language.</translation>
    </message>
    <message id="PROMPT_40011">
        <source>Inserts any digit.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any digit.</translation>
    </message>
    <message id="PROMPT_40012">
        <source>Inserts any space character.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any space character.</translation>
    </message>
    <message id="PROMPT_40013">
        <source>Inserts any letter of the language or digit.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts any letter of the language or digit.</translation>
    </message>
    <message id="PROMPT_2280">
        <source>Receives the next task as soon as one is finished.
Receive Tasks Automatically</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Receives the next task as soon as one is finished.
Receive Tasks Automatically</translation>
    </message>
    <message id="PROMPT_40001">
        <source>Closes the project and quits the program.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Closes the project and quits the program.</translation>
    </message>
    <message id="PROMPT_40002">
        <source>Shows the program's version and copyright.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the program's version and copyright.</translation>
    </message>
    <message id="PROMPT_40003">
        <source>Changes the options of the program.
Options</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Changes the options of the program.
Options</translation>
    </message>
    <message id="PROMPT_40014">
        <source>Shows the contents of the help.
Help Contents</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the contents of the help.
Help Contents</translation>
    </message>
    <message id="PROMPT_40015">
        <source>Shows the index of the help.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the index of the help.</translation>
    </message>
    <message id="PROMPT_40016">
        <source>Opens a project file.
Open Project</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Opens a project file.
Open Project</translation>
    </message>
    <message id="PROMPT_40017">
        <source>Closes the open project.
Close Project</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Closes the open project.
Close Project</translation>
    </message>
    <message id="PROMPT_40020">
        <source>Shows or hides the status bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the status bar.</translation>
    </message>
    <message id="PROMPT_40021">
        <source>Creates a new project in a folder of your choice.
New Project</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Creates a new project in a folder of your choice.
New Project</translation>
    </message>
    <message id="PROMPT_40030">
        <source>Adds image files to the batch.
Add Images</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Adds image files to the batch.
Add Images</translation>
    </message>
    <message id="PROMPT_40032">
        <source>Shows the tutorial.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the tutorial.</translation>
    </message>
    <message id="PROMPT_40038">
        <source>Shows the project explorer.
Project Explorer</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the project explorer.
Project Explorer</translation>
    </message>
    <message id="PROMPT_40057">
        <source>Exports the batch with its own export settings.
Export Batch</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Exports the batch with its own export settings.
Export Batch</translation>
    </message>
    <message id="PROMPT_40214">
        <source>Shows the image import profiles of the project.
Image Import Profiles</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the image import profiles of the project.
Image Import Profiles</translation>
    </message>
    <message id="PROMPT_40232">
        <source>Shows or hides the scan and read tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the scan and read tool bar.</translation>
    </message>
    <message id="PROMPT_40233">
        <source>Shows or hides the standard tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the standard tool bar.</translation>
    </message>
    <message id="PROMPT_40254">
        <source>Opens the web site of the maker.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the web site of the maker.</translation>
    </message>
    <message id="PROMPT_40257">
        <source>Shows how to get support.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows how to get support.</translation>
    </message>
    <message id="PROMPT_40258">
        <source>Shows how to buy the program.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows how to buy the program.</translation>
    </message>
    <message id="PROMPT_40279">
        <source>Opens this recently used project.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens this recently used project.</translation>
    </message>
    <message id="PROMPT_40377">
        <source>Uses the whole screen for the main window, or returns to the normal window.
Full Screen</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Uses the whole screen for the main window, or returns to the normal window.
Full Screen</translation>
    </message>
    <message id="PROMPT_40483">
        <source>Shows and changes the properties of the open project.
Project Properties</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows and changes the properties of the open project.
Project Properties</translation>
    </message>
    <message id="PROMPT_40497">
        <source>Shows or hides the navigation tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the navigation tool bar.</translation>
    </message>
    <message id="PROMPT_40498">
        <source>Shows or hides the project view tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the project view tool bar.</translation>
    </message>
    <message id="PROMPT_40734">
        <source>Shows the document definitions of the project.
Document Definitions</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the document definitions of the project.
Document Definitions</translation>
    </message>
    <message id="PROMPT_40764">
        <source>Shows the list of batches of the project.
Batches</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the list of batches of the project.
Batches</translation>
    </message>
    <message id="PROMPT_40850">
        <source>Shows the list of test batches of the project.
Test Batches</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the list of test batches of the project.
Test Batches</translation>
    </message>
    <message id="PROMPT_40852">
        <source>Protects the open project with a password.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Protects the open project with a password.</translation>
    </message>
    <message id="PROMPT_40853">
        <source>Removes the password of the open project.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Removes the password of the open project.</translation>
    </message>
    <message id="PROMPT_40854">
        <source>Opens the selected batch in a second program window.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the selected batch in a second program window.</translation>
    </message>
    <message id="PROMPT_40891">
        <source>Opens the feedback page.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the feedback page.</translation>
    </message>
    <message id="PROMPT_40943">
        <source>Opens a project on a processing server.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens a project on a processing server.</translation>
    </message>
    <message id="PROMPT_40916">
        <source>Saves a copy of the project with the chosen batch as a new project.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Saves a copy of the project with the chosen batch as a new project.</translation>
    </message>
    <message id="PROMPT_40945">
        <source>Copies the open project to a processing server.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Copies the open project to a processing server.</translation>
    </message>
    <message id="PROMPT_40960">
        <source>Shows the batch types of the project.
Batch Types</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the batch types of the project.
Batch Types</translation>
    </message>
    <message id="PROMPT_40969">
        <source>Hands the finished task back to the server, which passes it on to the next stage.
Return Task</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Hands the finished task back to the server, which passes it on to the next stage.
Return Task</translation>
    </message>
    <message id="PROMPT_40970">
        <source>Receives the next task from the server.
Get Task</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Receives the next task from the server.
Get Task</translation>
    </message>
    <message id="PROMPT_40977">
        <source>Cancels the work on the held task.
Cancel Task</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Cancels the work on the held task.
Cancel Task</translation>
    </message>
    <message id="PROMPT_40993">
        <source>Sends the held task to the exceptions queue.
Send to Exceptions</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Sends the held task to the exceptions queue.
Send to Exceptions</translation>
    </message>
    <message id="PROMPT_40995">
        <source>Adds the held task to an exception task waiting in the exceptions queue; inside a task, adds the selected documents to a group set aside for the exceptions.
Add to Exception Task</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Adds the held task to an exception task waiting in the exceptions queue; inside a task, adds the selected documents to a group set aside for the exceptions.
Add to Exception Task</translation>
    </message>
    <message id="PROMPT_40997">
        <source>Lists the exception tasks waiting in the exceptions queue (inside a task: the groups of documents set aside), to delete them or change their comments.
Exception Tasks</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Lists the exception tasks waiting in the exceptions queue (inside a task: the groups of documents set aside), to delete them or change their comments.
Exception Tasks</translation>
    </message>
    <message id="PROMPT_40978">
        <source>Puts the task off: it goes back to its queue with your comment and waits there for a while.
Postpone Task</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Puts the task off: it goes back to its queue with your comment and waits there for a while.
Postpone Task</translation>
    </message>
    <message id="PROMPT_40968">
        <source>Sets the selected documents aside: they become a task of the exceptions stage when the task is handed over.
Send Documents to Exceptions</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Sets the selected documents aside: they become a task of the exceptions stage when the task is handed over.
Send Documents to Exceptions</translation>
    </message>
    <message id="PROMPT_40996">
        <source>Takes the selected documents back from the groups set aside for the exceptions.
Take Documents Back from Exceptions</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Takes the selected documents back from the groups set aside for the exceptions.
Take Documents Back from Exceptions</translation>
    </message>
    <message id="PROMPT_41112">
        <source>Shows or hides the band with the task's comment.
Task Comment</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows or hides the band with the task's comment.
Task Comment</translation>
    </message>
    <message id="PROMPT_41000">
        <source>Shows or hides the information bar above the verified data.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the information bar above the verified data.</translation>
    </message>
    <message id="PROMPT_41120">
        <source>Shows or hides the project set-up tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the project set-up tool bar.</translation>
    </message>
    <message id="PROMPT_41121">
        <source>Shows or hides the task tool bar.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the task tool bar.</translation>
    </message>
    <message id="PROMPT_40050">
        <source>Shows the page at a quarter of its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at a quarter of its size.</translation>
    </message>
    <message id="PROMPT_40049">
        <source>Shows the page at half its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at half its size.</translation>
    </message>
    <message id="PROMPT_40390">
        <source>Shows the page at three quarters of its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at three quarters of its size.</translation>
    </message>
    <message id="PROMPT_40048">
        <source>Shows the page at its actual size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at its actual size.</translation>
    </message>
    <message id="PROMPT_40391">
        <source>Shows the page at one and a half times its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at one and a half times its size.</translation>
    </message>
    <message id="PROMPT_40047">
        <source>Shows the page at twice its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at twice its size.</translation>
    </message>
    <message id="PROMPT_40392">
        <source>Shows the page at four times its size.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at four times its size.</translation>
    </message>
    <message id="PROMPT_40051">
        <source>Zooms the page to the width of the window.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Zooms the page to the width of the window.</translation>
    </message>
    <message id="PROMPT_40052">
        <source>Zooms the page to the height of the window.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Zooms the page to the height of the window.</translation>
    </message>
    <message id="PROMPT_40053">
        <source>Zooms the page so that all of it fits into the window.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Zooms the page so that all of it fits into the window.</translation>
    </message>
    <message id="PROMPT_40386">
        <source>Zooms the page to a ratio you enter.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Zooms the page to a ratio you enter.</translation>
    </message>
    <message id="PROMPT_41113">
        <source>Sends the held task on to another processing stage.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Sends the held task on to another processing stage.</translation>
    </message>
    <message id="PROMPT_41123">
        <source>Creates a new task from the shown data and sends it to a processing stage.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Creates a new task from the shown data and sends it to a processing stage.</translation>
    </message>
    <message id="PROMPT_40037">
        <source>Shows the properties of the chosen object.
Properties</source>
        <extracomment>status bar prompt and tool tip of Properties</extracomment>
        <translation>Shows the properties of the chosen object.
Properties</translation>
    </message>
    <message id="PROMPT_40992">
        <source>Shows the tasks waiting in the selected queue.
Open Queue</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the tasks waiting in the selected queue.
Open Queue</translation>
    </message>
    <message id="PROMPT_40988">
        <source>Reads the shown objects again.
Refresh</source>
        <extracomment>status bar prompt and tool tip of Refresh</extracomment>
        <translation>Reads the shown objects again.
Refresh</translation>
    </message>
    <message id="PROMPT_40128">
        <source>Opens the selected document.
Open</source>
        <extracomment>status bar prompt of Open</extracomment>
        <translation>Opens the selected document.
Open</translation>
    </message>
    <message id="PROMPT_57632">
        <source>Deletes the selection.
Delete</source>
        <extracomment>status bar prompt of Delete</extracomment>
        <translation>Deletes the selection.
Delete</translation>
    </message>
    <message id="PROMPT_40950">
        <source>Shows small thumbnails.
Small Thumbnails</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows small thumbnails.
Small Thumbnails</translation>
    </message>
    <message id="PROMPT_40951">
        <source>Shows medium thumbnails.
Medium Thumbnails</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows medium thumbnails.
Medium Thumbnails</translation>
    </message>
    <message id="PROMPT_40952">
        <source>Shows large thumbnails.
Large Thumbnails</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows large thumbnails.
Large Thumbnails</translation>
    </message>
    <message id="PROMPT_40953">
        <source>Makes the thumbnails larger.
Zoom In</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Makes the thumbnails larger.
Zoom In</translation>
    </message>
    <message id="PROMPT_40954">
        <source>Makes the thumbnails smaller.
Zoom Out</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Makes the thumbnails smaller.
Zoom Out</translation>
    </message>
    <message id="MNU_SH_VERIFICATION_POPUP">
        <source>&amp;Verification</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Verification</translation>
    </message>
    <message id="MNU_SH_CONFIRM_GROUP">
        <source>&amp;Confirm Group	Ctrl+Enter</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Confirm Group	Ctrl+Enter</translation>
    </message>
    <message id="MNU_SH_TOGGLE_GROUP">
        <source>&amp;Toggle Marked Images	Ctrl+Space</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Toggle Marked Images	Ctrl+Space</translation>
    </message>
    <message id="MNU_SH_CONFIRM_FIELD">
        <source>&amp;Confirm Field	Ctrl+Enter</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Confirm Field	Ctrl+Enter</translation>
    </message>
    <message id="MNU_SH_REJECT_FIELD">
        <source>&amp;Reject Field	Ctrl+Del</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Reject Field	Ctrl+Del</translation>
    </message>
    <message id="MNU_SH_TOOLBAR_ACTIONS">
        <source>&amp;Actions</source>
        <extracomment>main menu item</extracomment>
        <translation>&amp;Actions</translation>
    </message>
    <message id="PROMPT_40149">
        <source>Confirms the images of the group as they are marked.
Confirm group</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Confirms the images of the group as they are marked.
Confirm group</translation>
    </message>
    <message id="PROMPT_40635">
        <source>Turns the marks of the images of the group over.
Toggle marks</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Turns the marks of the images of the group over.
Toggle marks</translation>
    </message>
    <message id="PROMPT_40538">
        <source>Confirms the field value and goes on to the next field.
Confirm field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Confirms the field value and goes on to the next field.
Confirm field</translation>
    </message>
    <message id="PROMPT_40324">
        <source>Rejects the field value and goes on to the next field.
Reject field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Rejects the field value and goes on to the next field.
Reject field</translation>
    </message>
    <message id="PROMPT_40354">
        <source>Shows or hides the action tool bar of the verification.
Action tool bar</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the action tool bar of the verification.
Action tool bar</translation>
    </message>
    <message id="PROMPT_40962">
        <source>Sets another batch type on the selected batches.
Change batch type</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Sets another batch type on the selected batches.
Change batch type</translation>
    </message>
    <message id="PROMPT_40967">
        <source>Lists what keeps the selected batch from being whole: documents without pages and errors of assembling.
Integrity errors</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Lists what keeps the selected batch from being whole: documents without pages and errors of assembling.
Integrity errors</translation>
    </message>
    <message id="PROMPT_40212">
        <source>Takes the document definition of a definition file into the project.
Import document definition</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Takes the document definition of a definition file into the project.
Import document definition</translation>
    </message>
    <message id="PROMPT_40103">
        <source>Makes a new document definition.
New document definition</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Makes a new document definition.
New document definition</translation>
    </message>
    <message id="PROMPT_40921">
        <source>Shows the tip of the active field again.
Show field tip</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the tip of the active field again.
Show field tip</translation>
    </message>
    <message id="PROMPT_40039">
        <source>Recognizes the selected batches: matches their pages to the definitions and reads the fields.
Recognize</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Recognizes the selected batches: matches their pages to the definitions and reads the fields.
Recognize</translation>
    </message>
    <message id="PROMPT_40034">
        <source>Checks the rules of the selected documents' definitions and lists what they find.
Check Rules</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Checks the rules of the selected documents' definitions and lists what they find.
Check Rules</translation>
    </message>
    <message id="PROMPT_40159">
        <source>Reads the fields of the selected batches' pages that are already matched to a definition.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Reads the fields of the selected batches' pages that are already matched to a definition.</translation>
    </message>
    <message id="PROMPT_40158">
        <source>Matches the selected documents or pages to the document definitions while you wait.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Matches the selected documents or pages to the document definitions while you wait.</translation>
    </message>
    <message id="PROMPT_40125">
        <source>Takes the analysis results off the selected documents, which become unassembled pages again.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Takes the analysis results off the selected documents, which become unassembled pages again.</translation>
    </message>
    <message id="PROMPT_40762">
        <source>Takes the recognized data off the selected documents.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Takes the recognized data off the selected documents.</translation>
    </message>
    <message id="PROMPT_40080">
        <source>Matches the pages of the selected batches to the document definitions.
Analyze</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Matches the pages of the selected batches to the document definitions.
Analyze</translation>
    </message>
    <message id="PROMPT_40222">
        <source>Scans pages into the selected batch.
Scan</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Scans pages into the selected batch.
Scan</translation>
    </message>
    <message id="PROMPT_57637">
        <source>Inserts what the clipboard holds: image files or documents go into the selected batch.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts what the clipboard holds: image files or documents go into the selected batch.</translation>
    </message>
    <message id="PROMPT_41124">
        <source>Gives the selected batches the lowest priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected batches the lowest priority.</translation>
    </message>
    <message id="PROMPT_41125">
        <source>Gives the selected batches a low priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected batches a low priority.</translation>
    </message>
    <message id="PROMPT_41126">
        <source>Gives the selected batches the normal priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected batches the normal priority.</translation>
    </message>
    <message id="PROMPT_41127">
        <source>Gives the selected batches a high priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected batches a high priority.</translation>
    </message>
    <message id="PROMPT_41128">
        <source>Gives the selected batches the highest priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected batches the highest priority.</translation>
    </message>
    <message id="PROMPT_40129">
        <source>Marks the selected batches.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Marks the selected batches.</translation>
    </message>
    <message id="PROMPT_40130">
        <source>Replaces the image of the selected page by an image file.
Replace Image</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Replaces the image of the selected page by an image file.
Replace Image</translation>
    </message>
    <message id="PROMPT_40503">
        <source>Renames the focused section.
Rename Section</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Renames the focused section.
Rename Section</translation>
    </message>
    <message id="PROMPT_40884">
        <source>Moves the selected pages one place towards the start of their section.
Move Backward</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves the selected pages one place towards the start of their section.
Move Backward</translation>
    </message>
    <message id="PROMPT_40885">
        <source>Moves the selected pages one place towards the end of their section.
Move Forward</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves the selected pages one place towards the end of their section.
Move Forward</translation>
    </message>
    <message id="PROMPT_40679">
        <source>Moves the selected sections one place up.
Move Up</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves the selected sections one place up.
Move Up</translation>
    </message>
    <message id="PROMPT_40678">
        <source>Moves the selected sections one place down.
Move Down</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves the selected sections one place down.
Move Down</translation>
    </message>
    <message id="PROMPT_40888">
        <source>Merges the selected sections into the first of them.
Merge Sections</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Merges the selected sections into the first of them.
Merge Sections</translation>
    </message>
    <message id="PROMPT_40045">
        <source>Imports page images with an import profile you choose.
Import with Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with an import profile you choose.
Import with Profile</translation>
    </message>
    <message id="PROMPT_40673">
        <source>Exports the selected documents to a database after you edit the database export settings.
Export to Database</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Exports the selected documents to a database after you edit the database export settings.
Export to Database</translation>
    </message>
    <message id="PROMPT_40737">
        <source>Imports page images with the import profile used last.
Import with Recent Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with the import profile used last.
Import with Recent Profile</translation>
    </message>
    <message id="PROMPT_40738">
        <source>Imports page images with the import profile used second last.
Import with Recent Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with the import profile used second last.
Import with Recent Profile</translation>
    </message>
    <message id="PROMPT_40739">
        <source>Imports page images with the import profile used third last.
Import with Recent Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with the import profile used third last.
Import with Recent Profile</translation>
    </message>
    <message id="PROMPT_40740">
        <source>Imports page images with the import profile used fourth last.
Import with Recent Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with the import profile used fourth last.
Import with Recent Profile</translation>
    </message>
    <message id="PROMPT_40741">
        <source>Imports page images with the import profile used fifth last.
Import with Recent Profile</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Imports page images with the import profile used fifth last.
Import with Recent Profile</translation>
    </message>
    <message id="PROMPT_40105">
        <source>Exports the selected documents' field values to a data file in a folder you choose.
Export to Data File</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Exports the selected documents' field values to a data file in a folder you choose.
Export to Data File</translation>
    </message>
    <message id="PROMPT_41114">
        <source>Exports the page images of the selected documents to image files in a folder you choose.
Export Page Images</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Exports the page images of the selected documents to image files in a folder you choose.
Export Page Images</translation>
    </message>
    <message id="PROMPT_40296">
        <source>Shows the documents and pages of the batch as a grid.
Grid</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the documents and pages of the batch as a grid.
Grid</translation>
    </message>
    <message id="PROMPT_40298">
        <source>Shows the pages of the batch as thumbnails.
Thumbnails</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows the pages of the batch as thumbnails.
Thumbnails</translation>
    </message>
    <message id="PROMPT_40918">
        <source>Takes the document definitions and batch types of another project into this one.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Takes the document definitions and batch types of another project into this one.</translation>
    </message>
    <message id="PROMPT_40025">
        <source>Selects regions on the page.
Select</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Selects regions on the page.
Select</translation>
    </message>
    <message id="PROMPT_40027">
        <source>Draws a region for a field that has none on the page.
Draw Region</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a region for a field that has none on the page.
Draw Region</translation>
    </message>
    <message id="PROMPT_40500">
        <source>Matches a column of a table to a field.
Match Column</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Matches a column of a table to a field.
Match Column</translation>
    </message>
    <message id="PROMPT_40022">
        <source>Adds a line to a table.
Add Table Line</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Adds a line to a table.
Add Table Line</translation>
    </message>
    <message id="PROMPT_40044">
        <source>Deletes a line of a table.
Delete Table Line</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Deletes a line of a table.
Delete Table Line</translation>
    </message>
    <message id="PROMPT_40545">
        <source>Zooms in where you click, out with Alt; drag a rectangle to zoom to it.
Zoom</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Zooms in where you click, out with Alt; drag a rectangle to zoom to it.
Zoom</translation>
    </message>
    <message id="PROMPT_40937">
        <source>Selects the column of the cell.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Selects the column of the cell.</translation>
    </message>
    <message id="PROMPT_40938">
        <source>Selects the row of the cell.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Selects the row of the cell.</translation>
    </message>
    <message id="PROMPT_40601">
        <source>Shows and edits the blocks of fields.
Field Blocks</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows and edits the blocks of fields.
Field Blocks</translation>
    </message>
    <message id="PROMPT_40602">
        <source>Shows and edits the anchors of the page.
Anchors</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Shows and edits the anchors of the page.
Anchors</translation>
    </message>
    <message id="PROMPT_40608">
        <source>Draws a group around fields.
Group</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a group around fields.
Group</translation>
    </message>
    <message id="PROMPT_40139">
        <source>Draws a text field.
Text Field</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a text field.
Text Field</translation>
    </message>
    <message id="PROMPT_40141">
        <source>Draws a check box field.
Check Box</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a check box field.
Check Box</translation>
    </message>
    <message id="PROMPT_40142">
        <source>Draws a check box group around check boxes.
Check Box Group</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a check box group around check boxes.
Check Box Group</translation>
    </message>
    <message id="PROMPT_40143">
        <source>Draws a barcode field.
Barcode</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a barcode field.
Barcode</translation>
    </message>
    <message id="PROMPT_40270">
        <source>Draws a picture field.
Picture</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a picture field.
Picture</translation>
    </message>
    <message id="PROMPT_40274">
        <source>Draws a table field.
Table</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a table field.
Table</translation>
    </message>
    <message id="PROMPT_40733">
        <source>Draws a region for a field that has none on the page.
Field Region</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a region for a field that has none on the page.
Field Region</translation>
    </message>
    <message id="PROMPT_40300">
        <source>Finds blocks at a point or inside a drawn rectangle.
Detect Blocks</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Finds blocks at a point or inside a drawn rectangle.
Detect Blocks</translation>
    </message>
    <message id="PROMPT_40751">
        <source>Copies the text printed inside a drawn rectangle.
Copy Image Text</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Copies the text printed inside a drawn rectangle.
Copy Image Text</translation>
    </message>
    <message id="PROMPT_40752">
        <source>Names a field after the caption printed next to it.
Suggest Field Name</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Names a field after the caption printed next to it.
Suggest Field Name</translation>
    </message>
    <message id="PROMPT_40579">
        <source>Draws one more region of the selected field.
Continue Region</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws one more region of the selected field.
Continue Region</translation>
    </message>
    <message id="PROMPT_40582">
        <source>Draws a new instance of the selected field.
New Instance</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a new instance of the selected field.
New Instance</translation>
    </message>
    <message id="PROMPT_40144">
        <source>Draws a separator.
Separator</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a separator.
Separator</translation>
    </message>
    <message id="PROMPT_40145">
        <source>Draws an anchor.
Anchor</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws an anchor.
Anchor</translation>
    </message>
    <message id="PROMPT_40140">
        <source>Draws a static text.
Static Text</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws a static text.
Static Text</translation>
    </message>
    <message id="PROMPT_40735">
        <source>Draws an anchor barcode.
Anchor Barcode</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws an anchor barcode.
Anchor Barcode</translation>
    </message>
    <message id="PROMPT_40819">
        <source>Draws an area that recognition leaves out.
Exclusion Area</source>
        <extracomment>status bar prompt; after the line break the tool tip of its tool-bar button</extracomment>
        <translation>Draws an area that recognition leaves out.
Exclusion Area</translation>
    </message>
    <message id="PROMPT_57643">
        <source>Undoes the last change.
Undo</source>
        <extracomment>status bar prompt of Undo</extracomment>
        <translation>Undoes the last change.
Undo</translation>
    </message>
    <message id="PROMPT_57644">
        <source>Does again the change last undone.
Redo</source>
        <extracomment>status bar prompt of Redo</extracomment>
        <translation>Does again the change last undone.
Redo</translation>
    </message>
    <message id="PROMPT_57635">
        <source>Moves the selection to the clipboard.</source>
        <extracomment>status bar prompt of Cut</extracomment>
        <translation>Moves the selection to the clipboard.</translation>
    </message>
    <message id="PROMPT_40402">
        <source>Renames the selected item.</source>
        <extracomment>status bar prompt of Rename</extracomment>
        <translation>Renames the selected item.</translation>
    </message>
    <message id="PROMPT_40240">
        <source>Turns the images of the selected pages a quarter clockwise.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Turns the images of the selected pages a quarter clockwise.</translation>
    </message>
    <message id="PROMPT_40241">
        <source>Turns the images of the selected pages a quarter counterclockwise.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Turns the images of the selected pages a quarter counterclockwise.</translation>
    </message>
    <message id="PROMPT_40242">
        <source>Turns the images of the selected pages upside down.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Turns the images of the selected pages upside down.</translation>
    </message>
    <message id="PROMPT_40243">
        <source>Mirrors the images of the selected pages from left to right.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Mirrors the images of the selected pages from left to right.</translation>
    </message>
    <message id="PROMPT_40244">
        <source>Mirrors the images of the selected pages from top to bottom.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Mirrors the images of the selected pages from top to bottom.</translation>
    </message>
    <message id="PROMPT_40245">
        <source>Inverts the colors of the images of the selected pages.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inverts the colors of the images of the selected pages.</translation>
    </message>
    <message id="PROMPT_40246">
        <source>Makes the images of the selected pages black and white.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Makes the images of the selected pages black and white.</translation>
    </message>
    <message id="PROMPT_40926">
        <source>Gives the images of the selected pages another resolution.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the images of the selected pages another resolution.</translation>
    </message>
    <message id="PROMPT_41011">
        <source>Lists the names that may be typed at the caret.</source>
        <extracomment>status-bar prompt of a command</extracomment>
        <translation>Lists the names that may be typed at the caret.</translation>
    </message>
    <message id="PROMPT_41015">
        <source>Moves the caret to the start of a line given by its number.</source>
        <extracomment>status-bar prompt of a command</extracomment>
        <translation>Moves the caret to the start of a line given by its number.</translation>
    </message>
    <message id="PROMPT_41029">
        <source>Switches between inserting and overwriting typed characters.</source>
        <extracomment>status-bar prompt of a command</extracomment>
        <translation>Switches between inserting and overwriting typed characters.</translation>
    </message>
    <message id="PROMPT_40147">
        <source>Shows the next page of the group, or the next group after the last page.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the next page of the group, or the next group after the last page.</translation>
    </message>
    <message id="PROMPT_40148">
        <source>Shows the previous page of the group, or the last page of the previous group.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the previous page of the group, or the last page of the previous group.</translation>
    </message>
    <message id="PROMPT_40329">
        <source>Marks the selected images as confirmed.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Marks the selected images as confirmed.</translation>
    </message>
    <message id="PROMPT_40330">
        <source>Marks the selected images as rejected.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Marks the selected images as rejected.</translation>
    </message>
    <message id="PROMPT_40321">
        <source>Takes the marks of the selected images back.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Takes the marks of the selected images back.</translation>
    </message>
    <message id="PROMPT_40998">
        <source>Marks the selected images as characters to delete.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Marks the selected images as characters to delete.</translation>
    </message>
    <message id="PROMPT_40662">
        <source>Shows the page around the focused image, enlarged, until the next key or click.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page around the focused image, enlarged, until the next key or click.</translation>
    </message>
    <message id="PROMPT_40484">
        <source>Verifies the uncertain characters of the selected documents.
Verify</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Verifies the uncertain characters of the selected documents.
Verify</translation>
    </message>
    <message id="PROMPT_8">
        <source>Closes the verification window.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Closes the verification window.</translation>
    </message>
    <message id="PROMPT_40081">
        <source>Merges the selected documents into one: the pages of all of them go to the first, in batch order.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Merges the selected documents into one: the pages of all of them go to the first, in batch order.</translation>
    </message>
    <message id="PROMPT_40082">
        <source>Splits the selected documents: every page after the first becomes a document of its own.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Splits the selected documents: every page after the first becomes a document of its own.</translation>
    </message>
    <message id="PROMPT_40146">
        <source>Assembles the selected documents by the definitions their pages were matched to.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Assembles the selected documents by the definitions their pages were matched to.</translation>
    </message>
    <message id="PROMPT_40596">
        <source>Moves to the next field of the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves to the next field of the form.</translation>
    </message>
    <message id="PROMPT_40597">
        <source>Moves to the previous field of the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves to the previous field of the form.</translation>
    </message>
    <message id="PROMPT_40730">
        <source>Confirms the value of the active field.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Confirms the value of the active field.</translation>
    </message>
    <message id="PROMPT_40731">
        <source>Confirms the selected characters of the active field and moves to the next place that needs attention.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Confirms the selected characters of the active field and moves to the next place that needs attention.</translation>
    </message>
    <message id="PROMPT_40732">
        <source>Moves to the next place of the form that needs attention.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves to the next place of the form that needs attention.</translation>
    </message>
    <message id="PROMPT_41129">
        <source>Runs the action of the active field.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Runs the action of the active field.</translation>
    </message>
    <message id="PROMPT_40868">
        <source>Saves the images of the selected pages in one file.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Saves the images of the selected pages in one file.</translation>
    </message>
    <message id="PROMPT_40638">
        <source>Confirms the field value and goes on to the next field.
Confirm field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Confirms the field value and goes on to the next field.
Confirm field</translation>
    </message>
    <message id="PROMPT_40775">
        <source>Goes on to the next field that is not verified yet.
Skip field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes on to the next field that is not verified yet.
Skip field</translation>
    </message>
    <message id="PROMPT_40553">
        <source>Goes to the next field.
Next field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the next field.
Next field</translation>
    </message>
    <message id="PROMPT_40554">
        <source>Goes to the previous field.
Previous field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the previous field.
Previous field</translation>
    </message>
    <message id="PROMPT_40594">
        <source>Goes to the next uncertain character.
Next uncertain character</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the next uncertain character.
Next uncertain character</translation>
    </message>
    <message id="PROMPT_40595">
        <source>Goes to the previous uncertain character.
Previous uncertain character</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the previous uncertain character.
Previous uncertain character</translation>
    </message>
    <message id="PROMPT_40859">
        <source>Shows or hides the fields before and after the current one.
Neighboring fields</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the fields before and after the current one.
Neighboring fields</translation>
    </message>
    <message id="PROMPT_40860">
        <source>Shows or hides the images of the characters.
Character images</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the images of the characters.
Character images</translation>
    </message>
    <message id="PROMPT_40880">
        <source>Shows or hides the text line of the field.
Field text line</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the text line of the field.
Field text line</translation>
    </message>
    <message id="PROMPT_40899">
        <source>Shows spaces and line breaks as marks.
Special characters</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows spaces and line breaks as marks.
Special characters</translation>
    </message>
    <message id="PROMPT_40931">
        <source>Deletes every character of the field.
Delete all characters</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Deletes every character of the field.
Delete all characters</translation>
    </message>
    <message id="PROMPT_40160">
        <source>Switches between inserting and typing over characters.
Insert mode</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Switches between inserting and typing over characters.
Insert mode</translation>
    </message>
    <message id="PROMPT_40676">
        <source>Inserts a line break.
Line break</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Inserts a line break.
Line break</translation>
    </message>
    <message id="PROMPT_40720">
        <source>Joins the selected pieces into one character.
Join characters</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Joins the selected pieces into one character.
Join characters</translation>
    </message>
    <message id="PROMPT_40031">
        <source>Stores the input of the current field.
Save</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Stores the input of the current field.
Save</translation>
    </message>
    <message id="PROMPT_40617">
        <source>Shows the page image as the main pane of the document.
Image Mode</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page image as the main pane of the document.
Image Mode</translation>
    </message>
    <message id="PROMPT_40618">
        <source>Shows the form as the main pane of the document.
Data Mode</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form as the main pane of the document.
Data Mode</translation>
    </message>
    <message id="PROMPT_40622">
        <source>Puts the page above the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the page above the form.</translation>
    </message>
    <message id="PROMPT_40623">
        <source>Puts the page below the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the page below the form.</translation>
    </message>
    <message id="PROMPT_40871">
        <source>Puts the page to the left of the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the page to the left of the form.</translation>
    </message>
    <message id="PROMPT_40872">
        <source>Puts the page to the right of the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the page to the right of the form.</translation>
    </message>
    <message id="PROMPT_40628">
        <source>Puts the form below the error list.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the form below the error list.</translation>
    </message>
    <message id="PROMPT_40629">
        <source>Puts the form to the left of the error list.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the form to the left of the error list.</translation>
    </message>
    <message id="PROMPT_40630">
        <source>Puts the form above the error list.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the form above the error list.</translation>
    </message>
    <message id="PROMPT_40631">
        <source>Puts the form to the right of the error list.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the form to the right of the error list.</translation>
    </message>
    <message id="PROMPT_40873">
        <source>Shows or hides the layout tool bar of the page.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the layout tool bar of the page.</translation>
    </message>
    <message id="PROMPT_40930">
        <source>Lists or hides the rule errors in the error list.
Rule Errors</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Lists or hides the rule errors in the error list.
Rule Errors</translation>
    </message>
    <message id="PROMPT_41002">
        <source>Lists or hides the rule warnings in the error list.
Rule Warnings</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Lists or hides the rule warnings in the error list.
Rule Warnings</translation>
    </message>
    <message id="PROMPT_41003">
        <source>Lists or hides the assembling and key-field errors in the error list.
Assembling Errors</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Lists or hides the assembling and key-field errors in the error list.
Assembling Errors</translation>
    </message>
    <message id="PROMPT_40955">
        <source>Shows the current field's format errors in a balloon at the field.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the current field's format errors in a balloon at the field.</translation>
    </message>
    <message id="PROMPT_40956">
        <source>Shows the current field's format errors above the error list.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the current field's format errors above the error list.</translation>
    </message>
    <message id="PROMPT_40957">
        <source>Shows the current field's format errors below the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the current field's format errors below the form.</translation>
    </message>
    <message id="PROMPT_40939">
        <source>Moves to the next unverified field when a field is confirmed.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Moves to the next unverified field when a field is confirmed.</translation>
    </message>
    <message id="PROMPT_40940">
        <source>Goes back to the field confirmed before.
Back</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes back to the field confirmed before.
Back</translation>
    </message>
    <message id="PROMPT_40941">
        <source>Goes forward again to the field left by Back.
Forward</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes forward again to the field left by Back.
Forward</translation>
    </message>
    <message id="PROMPT_40134">
        <source>Opens the previous document of the batch.
Previous Document</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the previous document of the batch.
Previous Document</translation>
    </message>
    <message id="PROMPT_40135">
        <source>Opens the next document of the batch.
Next Document</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the next document of the batch.
Next Document</translation>
    </message>
    <message id="PROMPT_40078">
        <source>Goes to the next place that is not verified yet, in this document or the next.
Next Unverified</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the next place that is not verified yet, in this document or the next.
Next Unverified</translation>
    </message>
    <message id="PROMPT_40079">
        <source>Goes to the previous place that is not verified yet.
Previous Unverified</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the previous place that is not verified yet.
Previous Unverified</translation>
    </message>
    <message id="PROMPT_40901">
        <source>Edits the code that the definition's rule scripts share.
Rule Script Module</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Edits the code that the definition's rule scripts share.
Rule Script Module</translation>
    </message>
    <message id="PROMPT_40736">
        <source>Edits the export profiles of the definition.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Edits the export profiles of the definition.</translation>
    </message>
    <message id="PROMPT_40902">
        <source>Edits the code that the definition's export scripts share.
Export Script Module</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Edits the code that the definition's export scripts share.
Export Script Module</translation>
    </message>
    <message id="PROMPT_40035">
        <source>Goes to the next rule error, in this document or the next.
Next Rule Error</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the next rule error, in this document or the next.
Next Rule Error</translation>
    </message>
    <message id="PROMPT_40036">
        <source>Goes to the previous rule error.
Previous Rule Error</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the previous rule error.
Previous Rule Error</translation>
    </message>
    <message id="PROMPT_40546">
        <source>Shows the page at half size.
Zoom 50%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at half size.
Zoom 50%</translation>
    </message>
    <message id="PROMPT_40547">
        <source>Shows the page at three quarters of its size.
Zoom 75%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at three quarters of its size.
Zoom 75%</translation>
    </message>
    <message id="PROMPT_40548">
        <source>Shows the page at its own size.
Zoom 100%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at its own size.
Zoom 100%</translation>
    </message>
    <message id="PROMPT_40549">
        <source>Shows the page at one and a half times its size.
Zoom 150%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at one and a half times its size.
Zoom 150%</translation>
    </message>
    <message id="PROMPT_40550">
        <source>Shows the page at twice its size.
Zoom 200%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at twice its size.
Zoom 200%</translation>
    </message>
    <message id="PROMPT_40864">
        <source>Shows the page at four times its size.
Zoom 400%</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page at four times its size.
Zoom 400%</translation>
    </message>
    <message id="PROMPT_40862">
        <source>Makes the page smaller when the field's region would not fit in the pane.
Shrink to Fit</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Makes the page smaller when the field's region would not fit in the pane.
Shrink to Fit</translation>
    </message>
    <message id="PROMPT_40664">
        <source>Places the context above the field.
Context Above</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Places the context above the field.
Context Above</translation>
    </message>
    <message id="PROMPT_40665">
        <source>Places the context below the field.
Context Below</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Places the context below the field.
Context Below</translation>
    </message>
    <message id="PROMPT_40663">
        <source>Shows or hides the page around the object being verified.
Context</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the page around the object being verified.
Context</translation>
    </message>
    <message id="PROMPT_40058">
        <source>Chooses the document definition of the selected documents or pages.
Set Definition</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Chooses the document definition of the selected documents or pages.
Set Definition</translation>
    </message>
    <message id="PROMPT_40911">
        <source>Marks the selected pages as attachment pages.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Marks the selected pages as attachment pages.</translation>
    </message>
    <message id="PROMPT_41005">
        <source>Updates the selected documents to the latest versions of their definitions.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Updates the selected documents to the latest versions of their definitions.</translation>
    </message>
    <message id="PROMPT_40457">
        <source>Saves the changes of the document definition.
Save</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Saves the changes of the document definition.
Save</translation>
    </message>
    <message id="PROMPT_40456">
        <source>Closes the definition editor.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Closes the definition editor.</translation>
    </message>
    <message id="PROMPT_40204">
        <source>Checks the document definition and lists its errors and warnings.
Check Definition</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Checks the document definition and lists its errors and warnings.
Check Definition</translation>
    </message>
    <message id="PROMPT_41137">
        <source>Reloads the flexible layout descriptions of the sections whose description files changed.
Update Flexible Descriptions</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Reloads the flexible layout descriptions of the sections whose description files changed.
Update Flexible Descriptions</translation>
    </message>
    <message id="PROMPT_41131">
        <source>Copies a section of another document definition, of this project or of a project or definition file, into this one.
Import Section</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Copies a section of another document definition, of this project or of a project or definition file, into this one.
Import Section</translation>
    </message>
    <message id="PROMPT_40117">
        <source>Adds a section to the document definition from page images.
New Section</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a section to the document definition from page images.
New Section</translation>
    </message>
    <message id="PROMPT_40106">
        <source>Shows or hides the tree pane.
Tree pane</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the tree pane.
Tree pane</translation>
    </message>
    <message id="PROMPT_40896">
        <source>Shows the fields of the definition.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the fields of the definition.</translation>
    </message>
    <message id="PROMPT_40895">
        <source>Shows the pages of the definition.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the pages of the definition.</translation>
    </message>
    <message id="PROMPT_40677">
        <source>Shows or hides the form layout pane.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the form layout pane.</translation>
    </message>
    <message id="PROMPT_40772">
        <source>Places the page layout tool bars above the page.
Horizontal page layout tool bars</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Places the page layout tool bars above the page.
Horizontal page layout tool bars</translation>
    </message>
    <message id="PROMPT_40773">
        <source>Places the page layout tool bars along the left edge of the page.
Vertical page layout tool bars</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Places the page layout tool bars along the left edge of the page.
Vertical page layout tool bars</translation>
    </message>
    <message id="PROMPT_41144">
        <source>Gives the selected documents the lowest priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected documents the lowest priority.</translation>
    </message>
    <message id="PROMPT_41145">
        <source>Gives the selected documents a low priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected documents a low priority.</translation>
    </message>
    <message id="PROMPT_41146">
        <source>Gives the selected documents the normal priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected documents the normal priority.</translation>
    </message>
    <message id="PROMPT_41147">
        <source>Gives the selected documents a high priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected documents a high priority.</translation>
    </message>
    <message id="PROMPT_41148">
        <source>Gives the selected documents the highest priority.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Gives the selected documents the highest priority.</translation>
    </message>
    <message id="PROMPT_40928">
        <source>Shows the properties of the page that the selected document without a definition consists of.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the properties of the page that the selected document without a definition consists of.</translation>
    </message>
    <message id="PROMPT_40865">
        <source>Goes to the next place in the batch that needs attention: an unverified character, a rule error or a document that is not assembled.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the next place in the batch that needs attention: an unverified character, a rule error or a document that is not assembled.</translation>
    </message>
    <message id="PROMPT_40866">
        <source>Goes to the previous place in the batch that needs attention: an unverified character, a rule error or a document that is not assembled.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Goes to the previous place in the batch that needs attention: an unverified character, a rule error or a document that is not assembled.</translation>
    </message>
    <message id="PROMPT_40248">
        <source>Shows the next document whose pages do not form a complete document.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the next document whose pages do not form a complete document.</translation>
    </message>
    <message id="PROMPT_40249">
        <source>Shows the previous document whose pages do not form a complete document.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the previous document whose pages do not form a complete document.</translation>
    </message>
    <message id="PROMPT_40848">
        <source>Shows the page images in black and white or as scanned.
Black-and-white image</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the page images in black and white or as scanned.
Black-and-white image</translation>
    </message>
    <message id="PROMPT_41152">
        <source>Shows the settings of the batch.
Batch properties</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the settings of the batch.
Batch properties</translation>
    </message>
    <message id="PROMPT_40384">
        <source>Edits the properties of the document definition.
Definition Properties</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Edits the properties of the document definition.
Definition Properties</translation>
    </message>
    <message id="PROMPT_40408">
        <source>Shows or hides the standard tool bar of the definition editor.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the standard tool bar of the definition editor.</translation>
    </message>
    <message id="PROMPT_40409">
        <source>Shows or hides the section switcher of the definition editor.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows or hides the section switcher of the definition editor.</translation>
    </message>
    <message id="PROMPT_40907">
        <source>Tries the document definition on a document made of its own page images.
Test Document</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Tries the document definition on a document made of its own page images.
Test Document</translation>
    </message>
    <message id="PROMPT_40919">
        <source>Tries the document definition on a test batch of the project.
Test Batch</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Tries the document definition on a test batch of the project.
Test Batch</translation>
    </message>
    <message id="PROMPT_40946">
        <source>Closes the test batch and goes back to editing the definition.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Closes the test batch and goes back to editing the definition.</translation>
    </message>
    <message id="PROMPT_40912">
        <source>Ends the test and goes back to editing the definition.
Close Test</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Ends the test and goes back to editing the definition.
Close Test</translation>
    </message>
    <message id="PROMPT_40540">
        <source>Adds pages from image files to the selected section.
Add pages</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds pages from image files to the selected section.
Add pages</translation>
    </message>
    <message id="PROMPT_40118">
        <source>Finds fields or anchors of the chosen kinds on the page images and adds them.
Detect fields or anchors</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Finds fields or anchors of the chosen kinds on the page images and adds them.
Detect fields or anchors</translation>
    </message>
    <message id="PROMPT_40194">
        <source>Fits the blocks of the selected sections to what is printed on their pages.
Fit blocks to pages</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Fits the blocks of the selected sections to what is printed on their pages.
Fit blocks to pages</translation>
    </message>
    <message id="PROMPT_40211">
        <source>Shows the selected section in every pane.
Show section</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the selected section in every pane.
Show section</translation>
    </message>
    <message id="PROMPT_40710">
        <source>Deletes the selected blocks, or every block of the selected fields; the fields stay.
Delete blocks</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Deletes the selected blocks, or every block of the selected fields; the fields stay.
Delete blocks</translation>
    </message>
    <message id="PROMPT_40615">
        <source>Puts the selected fields into a new group, or a field into the group around it.
Group</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Puts the selected fields into a new group, or a field into the group around it.
Group</translation>
    </message>
    <message id="PROMPT_40705">
        <source>Dissolves the selected groups, or takes the selected fields out of their group.
Ungroup</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Dissolves the selected groups, or takes the selected fields out of their group.
Ungroup</translation>
    </message>
    <message id="PROMPT_40314">
        <source>Adds a picture field.
Add picture field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a picture field.
Add picture field</translation>
    </message>
    <message id="PROMPT_40315">
        <source>Adds a text field.
Add text field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a text field.
Add text field</translation>
    </message>
    <message id="PROMPT_40317">
        <source>Adds a checkmark field.
Add checkmark</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a checkmark field.
Add checkmark</translation>
    </message>
    <message id="PROMPT_40318">
        <source>Adds a checkmark group.
Add checkmark group</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a checkmark group.
Add checkmark group</translation>
    </message>
    <message id="PROMPT_40319">
        <source>Adds a barcode field.
Add barcode field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a barcode field.
Add barcode field</translation>
    </message>
    <message id="PROMPT_40382">
        <source>Adds a table field.
Add table</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a table field.
Add table</translation>
    </message>
    <message id="PROMPT_40709">
        <source>Adds a group field.
Add group</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a group field.
Add group</translation>
    </message>
    <message id="PROMPT_41150">
        <source>Adds a service field, whose value is not read from the page.
Add service field</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a service field, whose value is not read from the page.
Add service field</translation>
    </message>
    <message id="PROMPT_40019">
        <source>Selects, moves and resizes the controls of the form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Selects, moves and resizes the controls of the form.</translation>
    </message>
    <message id="PROMPT_40161">
        <source>Arranges the fields of the shown form anew and removes its free texts.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Arranges the fields of the shown form anew and removes its free texts.</translation>
    </message>
    <message id="PROMPT_40744">
        <source>Adds a free text to the shown form.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Adds a free text to the shown form.</translation>
    </message>
    <message id="PROMPT_40747">
        <source>Shows the form that contains the shown group.
Up</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form that contains the shown group.
Up</translation>
    </message>
    <message id="PROMPT_40748">
        <source>Shows one of the forms that contain the shown group.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows one of the forms that contain the shown group.</translation>
    </message>
    <message id="PROMPT_40878">
        <source>Opens the form of the selected group.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Opens the form of the selected group.</translation>
    </message>
    <message id="PROMPT_40111">
        <source>Shows the form at 133 %.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form at 133 %.</translation>
    </message>
    <message id="PROMPT_40112">
        <source>Shows the form at 117 %.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form at 117 %.</translation>
    </message>
    <message id="PROMPT_40113">
        <source>Shows the form at 100 %.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form at 100 %.</translation>
    </message>
    <message id="PROMPT_40114">
        <source>Shows the form at 83 %.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form at 83 %.</translation>
    </message>
    <message id="PROMPT_40115">
        <source>Shows the form at 67 %.</source>
        <extracomment>status bar prompt</extracomment>
        <translation>Shows the form at 67 %.</translation>
    </message>
</context>
</TS>
