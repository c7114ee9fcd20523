-- The server's schema, thirteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- A project's tables: the set-up roles' rights given again only after a statement that can make a relation

-- Every statement of a project's tables gave the set-up roles their rights over all of the project's tables and
-- sequences again. A GRANT ON ALL reads the catalog's relations of the whole server and writes the rights of every
-- table of the schema anew, so each of a new project's statements cost more with each project the server holds. Only
-- a statement that can make a table or a sequence has rights to give: an index, a dropped table or index, a column
-- added or dropped without a sequence behind it, a rename (the table keeps its rights) make none. Anything else,
-- a form not known here included, gives them as before.
CREATE FUNCTION public.qv_statement_makes_relation(p_statement text) RETURNS boolean LANGUAGE sql IMMUTABLE
SET search_path = pg_catalog, pg_temp AS $$
  SELECT p_statement IS NULL
      OR p_statement ~ ';'
      OR p_statement ~* '\m(IDENTITY|SERIAL|SERIAL2|SERIAL4|SERIAL8|SMALLSERIAL|BIGSERIAL)\M'
      OR p_statement !~* ('^\s*(CREATE\s+(UNIQUE\s+)?INDEX|DROP\s+(INDEX|TABLE)'
                          || '|ALTER\s+TABLE\s+(IF\s+EXISTS\s+)?(ONLY\s+)?[a-z_][a-z0-9_]*\s+'
                          || '((ADD|DROP)\s+COLUMN|RENAME))\M')
$$;
ALTER FUNCTION public.qv_statement_makes_relation(text) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_statement_makes_relation(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_statement_makes_relation(text) TO qv_project_owner;

-- As before (the seventh step), granting only after a statement that can make a relation.
CREATE OR REPLACE FUNCTION public.qv_change_project_tables(p_project bigint, p_key text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  project_schema text := 'qv_project_' || p_project;
  at_step integer;
  at_position integer;
  stored text;
  next public.qv_project_statements;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  SELECT t.step, t.position INTO at_step, at_position FROM public.qv_project_tables t
    WHERE t.project_id = p_project FOR UPDATE;
  IF at_step IS NULL OR to_regnamespace(project_schema) IS NULL THEN
    RAISE EXCEPTION 'project % has no schema', p_project USING ERRCODE = '3F000';
  END IF;
  -- A project whose tables took every step but whose stored version was set back to an earlier one takes that
  -- version's steps again: they are the server's own statements, and a set-up user may change every row anyway.
  IF NOT EXISTS (SELECT 1 FROM public.qv_project_statements s WHERE (s.step, s.position) >= (at_step, at_position))
     AND to_regclass(quote_ident(project_schema) || '.qv_meta') IS NOT NULL THEN
    EXECUTE format('SELECT value FROM %I.qv_meta WHERE key = %L', project_schema, 'schema_version') INTO stored;
    IF stored ~ '^[0-9]{1,4}$' AND stored::integer < at_step THEN
      at_step := stored::integer;
      at_position := 1;
    END IF;
  END IF;
  SELECT * INTO next FROM public.qv_project_statements s
    WHERE (s.step, s.position) >= (at_step, at_position) ORDER BY s.step, s.position LIMIT 1;
  IF next.statement IS NULL OR md5(next.statement) <> coalesce(p_key, '') THEN
    RAISE EXCEPTION 'not the next change of the tables of project %', p_project USING ERRCODE = '42501';
  END IF;
  PERFORM set_config('search_path', quote_ident(project_schema) || ', pg_catalog, pg_temp', true);
  EXECUTE next.statement;
  PERFORM set_config('search_path', 'pg_catalog, pg_temp', true);
  UPDATE public.qv_project_tables SET step = next.step, position = next.position + 1 WHERE project_id = p_project;
  -- The rows of a step's new tables come from the caller in the same transaction; the other roles get theirs with
  -- qv_grant_project_rights. The tables there were already have the set-up roles' rights from the statement that
  -- made them.
  IF public.qv_statement_makes_relation(next.statement) THEN
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %I TO qv_administrator, qv_setup',
                   project_schema);
    EXECUTE format('GRANT USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA %I TO qv_administrator, qv_setup',
                   project_schema);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_administrator, qv_setup', project_schema);
  END IF;
END $$;
-- A replaced function keeps its owner and grants but takes only the settings it is made with.
ALTER FUNCTION public.qv_change_project_tables(bigint, text) SET lock_timeout = '30s';
ALTER FUNCTION public.qv_change_project_tables(bigint, text) SET statement_timeout = '60s';

-- ---- A project's rights: the workers' given once

-- The stations' rights end with the content rules (qv_content_rules), which give the workers theirs: the workers'
-- rights given once more after them changed nothing and read the catalog's relations of the whole server again.
CREATE OR REPLACE FUNCTION public.qv_grant_project_rights(p_project bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM public.qv_grant_station_rights(p_project);
END $$;
ALTER FUNCTION public.qv_grant_project_rights(bigint) SET lock_timeout = '30s';
ALTER FUNCTION public.qv_grant_project_rights(bigint) SET statement_timeout = '60s';

-- As before (the eleventh step), asking the catalog of row rules for a table's rule by the table itself, not through
-- the pg_policies view, which joins every rule of the server to its table and schema for each question.
CREATE OR REPLACE FUNCTION public.qv_worker_project_rights(p_project bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  working constant text := 'qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, '
                           'qv_worker';
  r record;
  policy text;
  target regclass;
BEGIN
  IF to_regnamespace(s) IS NULL THEN
    RETURN;
  END IF;
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_worker', s);
  EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO qv_worker', s);
  EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN SCHEMA %I TO qv_worker', s);
  FOR r IN SELECT * FROM (VALUES
      ('qv_documents', 'UPDATE'),
      ('qv_pages', 'UPDATE'),
      ('qv_field_values', 'INSERT, UPDATE, DELETE'),
      ('qv_document_nodes', 'INSERT, UPDATE, DELETE'),
      ('qv_rule_errors', 'INSERT, UPDATE, DELETE'),
      ('qv_registration', 'INSERT, UPDATE, DELETE'),
      ('qv_page_tables', 'INSERT, UPDATE, DELETE'),
      ('qv_page_registrations', 'INSERT, UPDATE, DELETE'),
      ('qv_page_block_regions', 'INSERT, UPDATE, DELETE'),
      ('qv_template_fingerprints', 'INSERT, UPDATE, DELETE')) AS t(name, commands)
  LOOP
    target := to_regclass(quote_ident(s) || '.' || r.name);
    CONTINUE WHEN target IS NULL;
    EXECUTE format('GRANT %s ON %I.%I TO qv_worker', r.commands, s, r.name);
    -- The stations' own row rules, now for workers as well.
    FOREACH policy IN ARRAY ARRAY['qv_content_add', 'qv_content_change', 'qv_content_delete', 'qv_content_write'] LOOP
      IF EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = target AND p.polname = policy) THEN
        EXECUTE format('ALTER POLICY %I ON %I.%I TO %s', policy, s, r.name, working);
      END IF;
    END LOOP;
  END LOOP;
END $$;
ALTER FUNCTION public.qv_worker_project_rights(bigint) SET lock_timeout = '30s';
ALTER FUNCTION public.qv_worker_project_rights(bigint) SET statement_timeout = '60s';
