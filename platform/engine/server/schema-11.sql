-- The server's schema, eleventh step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- Workers: headless programs that work the automatic stages

-- Recognition (200) and export (800) waited for an operator's station to happen by: batches sent to export stayed in
-- its queue for good. A worker is a program without a window that logs in as a user of the role below, takes tasks of
-- those two stages only (as the stations take theirs: SKIP LOCKED, tickets, fencing), writes what recognition and
-- export write, under the same row rules as the stations (its ticket's task over the batch), and sends each task on
-- to the next stage of the workflow or, when it fails, to the exceptions with the reason. Nothing else: no other
-- stage, no task of its own making, no definitions, settings or profiles, no verified mark, no priority.
CREATE ROLE qv_worker NOLOGIN;

CREATE OR REPLACE FUNCTION public.qv_working_roles() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier', 'qv_senior_corrector', 'qv_setup',
               'qv_worker']
$$;

-- The automatic stages are the worker's too; every other stage stays as it was.
CREATE OR REPLACE FUNCTION public.qv_stage_roles(p_stage integer) RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN p_stage IN (200, 800) THEN ARRAY['qv_operator', 'qv_setup', 'qv_administrator', 'qv_worker']
    WHEN p_stage IN (100, 150, 300) THEN ARRAY['qv_operator', 'qv_setup', 'qv_administrator']
    WHEN p_stage = 400 THEN ARRAY['qv_verifier', 'qv_senior_corrector', 'qv_administrator']
    WHEN p_stage IN (500, 600, 700) THEN ARRAY['qv_validator', 'qv_senior_corrector', 'qv_administrator']
    WHEN p_stage = 1000 THEN ARRAY['qv_senior_corrector', 'qv_administrator']
    ELSE ARRAY['qv_administrator']
  END
$$;

-- A worker's tickets count as a kind of client of their own (7), which `max_tickets_7` may limit.
CREATE OR REPLACE FUNCTION public.qv_role_client_types() RETURNS TABLE (role_name text, client_type integer)
LANGUAGE sql IMMUTABLE AS $$
  VALUES ('qv_operator', -1), ('qv_verifier', 2), ('qv_validator', 3), ('qv_senior_corrector', 2),
         ('qv_senior_corrector', 3), ('qv_setup', 5), ('qv_worker', 7)
$$;

-- What a worker may call: what a verifier's station calls (tickets, the take, holding what it writes, the row rules'
-- own functions), each of which checks the caller's role and ticket, less what hands work elsewhere than the next
-- stage or the exceptions, and the bare task moves that leave a task's documents behind (a station calls the ones
-- that move them with the task).
GRANT USAGE ON SCHEMA public TO qv_worker;
DO $$
DECLARE
  f regprocedure;
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass FROM pg_class c
           WHERE c.relnamespace = 'public'::regnamespace AND c.relkind IN ('r', 'v', 'p')
             AND has_table_privilege('qv_verifier', c.oid, 'SELECT') LOOP
    EXECUTE format('GRANT SELECT ON %s TO qv_worker', t);
  END LOOP;
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace
             AND EXISTS (SELECT 1 FROM aclexplode(p.proacl) a
                         WHERE a.grantee = 'qv_verifier'::regrole AND a.privilege_type = 'EXECUTE') LOOP
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO qv_worker', f);
  END LOOP;
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace
             AND p.proname IN ('qv_postpone_task', 'qv_end_task', 'qv_add_to_exception_task', 'qv_send_task',
                               'qv_complete_task', 'qv_waiting_exception_task', 'qv_set_user_password',
                               'qv_set_exception_task_comment', 'qv_delete_exception_task',
                               'qv_delete_exception_task_with_documents', 'qv_create_task', 'qv_mark_documents',
                               'qv_queue_users', 'qv_exception_tasks') LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM qv_worker', f);
  END LOOP;
END $$;

-- Whether the caller works as a worker alone (a login of another role as well keeps that role's rights).
CREATE FUNCTION public.qv_caller_only_worker() RETURNS boolean LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT public.qv_caller_in(ARRAY['qv_worker'])
     AND NOT public.qv_caller_in(ARRAY['qv_administrator', 'qv_operator', 'qv_validator', 'qv_verifier',
                                       'qv_senior_corrector', 'qv_setup'])
$$;
ALTER FUNCTION public.qv_caller_only_worker() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_caller_only_worker() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_caller_only_worker() TO qv_project_owner, qv_worker;

-- A held task sent to another stage, its documents with it: a worker sends only to the exceptions, keeping the
-- task's priority (its other way on is completing the task).
CREATE OR REPLACE FUNCTION public.qv_send_task_with_documents(p_task bigint, p_ticket bigint, p_stage integer,
                                                              p_comment text, p_priority integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  project bigint;
BEGIN
  IF public.qv_caller_only_worker() AND (p_stage IS DISTINCT FROM 1000 OR p_priority IS DISTINCT FROM -1) THEN
    RAISE EXCEPTION 'permission denied: % sends a task only to the exceptions', session_user USING ERRCODE = '42501';
  END IF;
  PERFORM public.qv_send_task(p_task, p_ticket, p_stage, p_comment, p_priority);
  SELECT t.project_id INTO project FROM public.qv_tasks t WHERE t.id = p_task AND t.finished_at IS NULL;
  IF project IS NULL OR to_regclass(quote_ident('qv_project_' || project) || '.qv_documents') IS NULL THEN
    RETURN;
  END IF;
  EXECUTE format('UPDATE %I.qv_documents d SET stage = t.stage FROM public.qv_tasks t '
                 'WHERE t.id = $1 AND d.task_id = t.id AND d.stage <> t.stage', 'qv_project_' || project)
    USING p_task;
END $$;

-- A project's rights for workers: they read the project (what recognition and export need: definitions, the batch
-- type, export profiles; the project's password and the import profiles stay hidden by their row rules) and write
-- the content recognition and export write, under the content row rules of the stations. No batch, no image, no
-- watched folder's file, no definition or setting; a document is changed (its recognition marks, its exported mark),
-- never added or removed by a worker.
CREATE FUNCTION public.qv_worker_project_rights(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  working constant text := 'qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, '
                           'qv_worker';
  r record;
  policy text;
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
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || r.name) IS NULL;
    EXECUTE format('GRANT %s ON %I.%I TO qv_worker', r.commands, s, r.name);
    -- The stations' own row rules, now for workers as well.
    FOREACH policy IN ARRAY ARRAY['qv_content_add', 'qv_content_change', 'qv_content_delete', 'qv_content_write'] LOOP
      IF EXISTS (SELECT 1 FROM pg_policies p WHERE p.schemaname = s AND p.tablename = r.name
                 AND p.policyname = policy) THEN
        EXECUTE format('ALTER POLICY %I ON %I.%I TO %s', policy, s, r.name, working);
      END IF;
    END LOOP;
  END LOOP;
END $$;
ALTER FUNCTION public.qv_worker_project_rights(bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_worker_project_rights(bigint) FROM PUBLIC;

-- The rights a project's stations get and the row rules over its content are made again whenever its tables change
-- (a new project, an upload, a new step of the project store): the workers' now come with them.
ALTER FUNCTION public.qv_grant_project_rights(bigint) RENAME TO qv_grant_station_rights;
ALTER FUNCTION public.qv_content_rules(bigint) RENAME TO qv_station_content_rules;
CREATE FUNCTION public.qv_grant_project_rights(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM public.qv_grant_station_rights(p_project);
  PERFORM public.qv_worker_project_rights(p_project);
END $$;
CREATE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM public.qv_station_content_rules(p_project);
  PERFORM public.qv_worker_project_rights(p_project);
END $$;
ALTER FUNCTION public.qv_grant_project_rights(bigint) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_content_rules(bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_grant_project_rights(bigint), public.qv_content_rules(bigint),
  public.qv_grant_station_rights(bigint), public.qv_station_content_rules(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_grant_project_rights(bigint) TO qv_setup, qv_administrator;
DO $$
DECLARE
  f regprocedure;
BEGIN
  -- Whoever could call the old ones calls the new ones; the old ones are called only from within.
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace
             AND p.proname IN ('qv_grant_station_rights', 'qv_station_content_rules') LOOP
    EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO qv_project_owner', f);
  END LOOP;
  GRANT EXECUTE ON FUNCTION public.qv_worker_project_rights(bigint) TO qv_project_owner;
END $$;

-- The projects there are now get the workers' rights.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_worker_project_rights(p);
  END LOOP;
END $$;

-- Program functions run under their own settings (the new ones above have none yet).
DO $$
DECLARE
  f regprocedure;
BEGIN
  FOR f IN SELECT p.oid::regprocedure FROM pg_proc p
           WHERE p.pronamespace = 'public'::regnamespace AND p.prokind = 'f'
             AND p.proowner IN ('qv_owner'::regrole, 'qv_project_owner'::regrole, 'qv_user_admin'::regrole,
                                'qv_signaller'::regrole)
             AND NOT EXISTS (SELECT 1 FROM unnest(p.proconfig) c WHERE c LIKE 'statement\_timeout=%') LOOP
    EXECUTE format('ALTER FUNCTION %s SET lock_timeout = %L', f, '30s');
    EXECUTE format('ALTER FUNCTION %s SET statement_timeout = %L', f, '60s');
  END LOOP;
END $$;
