-- The server's schema, twenty-third step: run by the server's owner after the steps before it on a new server, and on
-- a server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- The row rules' checks in one call a row

-- Every row a station or worker writes of a project's content passes qv_may_write, which asked its answer of six
-- functions more (qv_making_project, qv_at_work, qv_caller_in twice or three times, qv_caller_in_project,
-- qv_held_by_caller, qv_held_by_others), each a call of its own with its own rights and settings to take on and
-- give back: some ten calls for every row written, forty-odd rows a recognised two-page task, all of it server time
-- taken from the cores that recognise. The same checks, condition for condition, now run inside the one call: what
-- the caller holds and what others hold over the row are read in one statement, each live ticket's hold counted for
-- its user. qv_at_work, which the rules of batches, images and the definition's fingerprints ask, likewise. The
-- functions they asked stay as they were, for the server's other callers.

-- Whether the caller is at work in the project: making it in this transaction (a set-up user or administrator), or
-- holding a live ticket and either an administrator or one of the project's users.
CREATE OR REPLACE FUNCTION public.qv_at_work(p_project bigint) RETURNS boolean LANGUAGE plpgsql STABLE
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF EXISTS (SELECT 1 FROM public.qv_project_uploads u
             WHERE u.project_id = p_project AND u.made_in = pg_current_xact_id_if_assigned())
     AND EXISTS (SELECT 1 FROM unnest(ARRAY['qv_setup', 'qv_administrator']) r
                 WHERE pg_has_role(session_user, r, 'MEMBER')) THEN
    RETURN true;
  END IF;
  RETURN EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.user_name = session_user AND k.expires >= now())
     AND (pg_has_role(session_user, 'qv_administrator', 'MEMBER')
          OR EXISTS (SELECT 1 FROM public.qv_projects p JOIN pg_namespace n ON n.nspname = 'qv_project_' || p.id
                     WHERE p.id = p_project AND has_schema_privilege(session_user, n.oid, 'USAGE')));
END $$;

-- A row of no batch and no document (a watched folder's key for a file that gave no document) is anyone's at work.
-- Otherwise the caller's own live ticket holds the batch (a task over it, or its lock) or the document (its lock), and
-- no other user's live ticket does.
CREATE OR REPLACE FUNCTION public.qv_may_write(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  mine boolean;
  others boolean;
BEGIN
  -- Making the project (which is also being at work in it).
  IF EXISTS (SELECT 1 FROM public.qv_project_uploads u
             WHERE u.project_id = p_project AND u.made_in = pg_current_xact_id_if_assigned())
     AND EXISTS (SELECT 1 FROM unnest(ARRAY['qv_setup', 'qv_administrator']) r
                 WHERE pg_has_role(session_user, r, 'MEMBER')) THEN
    RETURN true;
  END IF;
  -- At work: a live ticket, and an administrator or one of the project's users.
  IF NOT (EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.user_name = session_user AND k.expires >= now())
          AND (pg_has_role(session_user, 'qv_administrator', 'MEMBER')
               OR EXISTS (SELECT 1 FROM public.qv_projects p JOIN pg_namespace n ON n.nspname = 'qv_project_' || p.id
                          WHERE p.id = p_project AND has_schema_privilege(session_user, n.oid, 'USAGE')))) THEN
    RETURN false;
  END IF;
  IF p_batch IS NULL AND p_document = 0 THEN
    RETURN true;
  END IF;
  SELECT bool_or(h.user_name = session_user), bool_or(h.user_name <> session_user) INTO mine, others
    FROM (SELECT k.user_name FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
          WHERE l.project_id = p_project AND k.expires >= now()
            AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document))
          UNION ALL
          SELECT k.user_name FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
          WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.expires >= now()
            AND p_batch = ANY (t.batch_ids)) h;
  RETURN coalesce(mine, false) AND NOT coalesce(others, false);
END $$;

-- Replaced functions take the settings every program function runs under again.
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
