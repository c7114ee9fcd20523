-- The server's schema, fourteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- A project's tables: the set-up roles' rights come with each new table

-- After each statement that could make a relation, the set-up roles were given their rights over all of the
-- project's tables and sequences again. A GRANT ON ALL reads every relation of the server's catalog, so making a
-- project cost more with each project the server holds, and most of a new project's time went there. The project's
-- schema now holds default rights instead: a table or sequence made in it by the project's owner comes with the set-up
-- roles' rights, and no other relation is touched. They are set before the first statement that can make a relation,
-- on a project made before this step too; the relations it already has keep the rights they were given.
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
  -- The rows of a step's new tables come from the caller in the same transaction; the other roles get theirs with
  -- qv_grant_project_rights.
  IF public.qv_statement_makes_relation(next.statement)
     AND NOT EXISTS (SELECT 1 FROM pg_default_acl d
                     WHERE d.defaclrole = current_user::regrole AND d.defaclnamespace = to_regnamespace(project_schema)
                       AND d.defaclobjtype = 'r') THEN
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES '
                   'TO qv_administrator, qv_setup', project_schema);
    EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT USAGE, UPDATE ON SEQUENCES TO qv_administrator, qv_setup',
                   project_schema);
    EXECUTE format('GRANT USAGE ON SCHEMA %I TO qv_administrator, qv_setup', project_schema);
  END IF;
  PERFORM set_config('search_path', quote_ident(project_schema) || ', pg_catalog, pg_temp', true);
  EXECUTE next.statement;
  PERFORM set_config('search_path', 'pg_catalog, pg_temp', true);
  UPDATE public.qv_project_tables SET step = next.step, position = next.position + 1 WHERE project_id = p_project;
END $$;
-- A replaced function keeps its owner and grants but takes only the settings it is made with.
ALTER FUNCTION public.qv_change_project_tables(bigint, text) SET lock_timeout = '30s';
ALTER FUNCTION public.qv_change_project_tables(bigint, text) SET statement_timeout = '60s';
