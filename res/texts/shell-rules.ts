<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="MSG_SH_INVALID_RULE_NAME">
        <source>A rule name cannot be only blanks, "." or "..", and cannot hold any of the characters \ | / ? " ' [ ] : ; * &lt; &gt;.</source>
        <extracomment>refusal of a rule name in the rule list or the rule's page</extracomment>
        <translation>A rule name cannot be only blanks, "." or "..", and cannot hold any of the characters \ | / ? " ' [ ] : ; * &lt; &gt;.</translation>
    </message>
    <message id="MSG_SH_RULE_ALREADY_EXIST">
        <source>A rule with this name already exists here. Choose another name.</source>
        <extracomment>refusal of a rule name that another rule of the same node has</extracomment>
        <translation>A rule with this name already exists here. Choose another name.</translation>
    </message>
    <message id="MSG_SH_DELETE_RULEDEF_CONFIRM">
        <source>Delete the rule "%1"?</source>
        <extracomment>question before a rule is deleted; %1 the rule's name</extracomment>
        <translation>Delete the rule "%1"?</translation>
    </message>
    <message id="MSG_SH_SHOW_RULES_STORED_IN_NODE">
        <source>Rules stored in this field</source>
        <extracomment>filter of the rules page</extracomment>
        <translation>Rules stored in this field</translation>
    </message>
    <message id="MSG_SH_SHOW_RULES_STORED_IN_NODE_WITH_CHILDREN">
        <source>Rules stored in this field and in the fields inside it</source>
        <extracomment>filter of the rules page</extracomment>
        <translation>Rules stored in this field and in the fields inside it</translation>
    </message>
    <message id="MSG_SH_SHOW_RULES_WHICH_HANDLE_NODE">
        <source>Rules that check this field, wherever they are stored</source>
        <extracomment>filter of the rules page</extracomment>
        <translation>Rules that check this field, wherever they are stored</translation>
    </message>
    <message id="MSG_SH_COL_RULE_PARENT">
        <source>Stored in</source>
        <extracomment>column of the rule list: the node that stores the rule</extracomment>
        <translation>Stored in</translation>
    </message>
    <message id="MSG_SH_OPERATOR_MODE">
        <source>Operator mode</source>
        <extracomment>workflow mode of a project on the processing server: people work on the batches</extracomment>
        <translation>Operator mode</translation>
    </message>
    <message id="MSG_SH_UNATTENDED_MODE">
        <source>Unattended mode</source>
        <extracomment>workflow mode of a project on the processing server: batches go through without people</extracomment>
        <translation>Unattended mode</translation>
    </message>
</context>
</TS>
