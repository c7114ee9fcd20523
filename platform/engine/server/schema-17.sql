-- The server's schema, seventeenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- The row rules' checks, planned once per session

-- Every row a station or worker writes of a project's content passes the row rules, which ask qv_may_write and the
-- checks under it. They were SQL functions, which the server plans afresh at every call when it cannot inline them
-- (and these, with their own settings and rights, it never can): about a millisecond of the server's time for every
-- row written, some seventy a recognised two-page task, taken from the cores that recognise. The same checks, word
-- for word, as PL/pgSQL functions, whose statements are planned once per session and kept.

CREATE OR REPLACE FUNCTION public.qv_caller_in(roles text[]) RETURNS boolean LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN EXISTS (SELECT 1 FROM unnest(roles) r WHERE pg_has_role(session_user, r, 'MEMBER'));
END $$;

CREATE OR REPLACE FUNCTION public.qv_caller_in_project(p_project bigint) RETURNS boolean LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN EXISTS (SELECT 1 FROM public.qv_projects p JOIN pg_namespace n ON n.nspname = 'qv_project_' || p.id
                 WHERE p.id = p_project AND has_schema_privilege(session_user, n.oid, 'USAGE'));
END $$;

CREATE OR REPLACE FUNCTION public.qv_making_project(p_project bigint) RETURNS boolean LANGUAGE plpgsql STABLE
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN EXISTS (SELECT 1 FROM public.qv_project_uploads u
                 WHERE u.project_id = p_project AND u.made_in = pg_current_xact_id_if_assigned())
     AND public.qv_caller_in(ARRAY['qv_setup', 'qv_administrator']);
END $$;

CREATE OR REPLACE FUNCTION public.qv_at_work(p_project bigint) RETURNS boolean LANGUAGE plpgsql STABLE
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN public.qv_making_project(p_project)
      OR (EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.user_name = session_user AND k.expires >= now())
          AND (public.qv_caller_in(ARRAY['qv_administrator']) OR public.qv_caller_in_project(p_project)));
END $$;

CREATE OR REPLACE FUNCTION public.qv_held_by_others(p_project bigint, p_batch bigint, p_document bigint)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN EXISTS (
           SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
           WHERE l.project_id = p_project AND k.user_name <> session_user AND k.expires >= now()
             AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
      OR EXISTS (
           SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
           WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name <> session_user
             AND k.expires >= now() AND p_batch = ANY (t.batch_ids));
END $$;

CREATE OR REPLACE FUNCTION public.qv_held_by_caller(p_project bigint, p_batch bigint, p_document bigint)
RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  RETURN EXISTS (
           SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
           WHERE l.project_id = p_project AND k.user_name = session_user AND k.expires >= now()
             AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
      OR EXISTS (
           SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
           WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name = session_user
             AND k.expires >= now() AND p_batch = ANY (t.batch_ids));
END $$;

-- A row of no batch and no document (a watched folder's key for a file that gave no document) is anyone's at work.
CREATE OR REPLACE FUNCTION public.qv_may_write(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF public.qv_making_project(p_project) THEN
    RETURN true;
  END IF;
  IF NOT public.qv_at_work(p_project) THEN
    RETURN false;
  END IF;
  IF p_batch IS NULL AND p_document = 0 THEN
    RETURN true;
  END IF;
  RETURN coalesce(public.qv_held_by_caller(p_project, p_batch, p_document)
                  AND NOT public.qv_held_by_others(p_project, p_batch, p_document), false);
END $$;

-- ---- Workers told of work

-- A worker with nothing to do asked the queues every few seconds: a batch sent to recognition waited up to that long
-- before any worker took it, and a burst of tasks reached the workers one after the other. A task that comes to wait
-- in a queue (made, given back, sent on) is now told on the channel `qv_task_waiting`, once per transaction, to
-- whoever listens there; the workers listen and ask the queues at once. The note carries nothing (no project, no
-- stage): a listener learns no more than that some task waits, and a login that sends the note itself only makes the
-- workers ask the queues, which they do at a bounded pace.
CREATE FUNCTION public.qv_tell_task_waiting() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF NEW.ticket_id IS NULL AND NEW.finished_at IS NULL THEN
    PERFORM pg_notify('qv_task_waiting', '');
  END IF;
  RETURN NULL;
END $$;
ALTER FUNCTION public.qv_tell_task_waiting() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_tell_task_waiting() FROM PUBLIC;
CREATE TRIGGER qv_tasks_waiting AFTER INSERT OR UPDATE OF ticket_id, stage, finished_at ON public.qv_tasks
  FOR EACH ROW EXECUTE FUNCTION public.qv_tell_task_waiting();

-- Replaced and new functions take the settings every program function runs under.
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
