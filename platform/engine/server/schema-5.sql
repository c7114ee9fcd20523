-- The server's schema, fifth step: run by the server's owner after schema-4.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and locks stay.
--
-- Receiving from one queue costs the same however many tasks the server holds: the next task is read from the
-- queue's index by a plan the session keeps.

SET search_path = public;

-- ---- Tickets kept by the work itself

-- Every take and every change of a held task renewed the caller's ticket: a new row version of the one row each
-- station shares a page with, twice a task, written to the log and left for the sweep to read through. The work now
-- renews it only once a tenth of its lifetime has gone (or when the lifetime was shortened): the ticket never has
-- less than nine tenths of its lifetime left after a call, and the station is told what it has left. A station's
-- own renewal (qv_renew_ticket) always renews.
CREATE FUNCTION public.qv_keep_ticket(p_ticket bigint) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  lifetime interval := make_interval(secs => coalesce(
      (SELECT s.value FROM qv_settings s WHERE s.name = 'ticket_seconds'), 600));
  left_ms bigint;
BEGIN
  SELECT (extract(epoch FROM k.expires - now()) * 1000)::bigint INTO left_ms FROM qv_tickets k
    WHERE k.id = p_ticket AND k.user_name = session_user
      AND k.expires >= now() + lifetime * 0.9 AND k.expires <= now() + lifetime;
  IF left_ms IS NOT NULL THEN
    RETURN left_ms;
  END IF;
  RETURN qv_renew_ticket(p_ticket);
END $$;
ALTER FUNCTION public.qv_keep_ticket(bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_keep_ticket(bigint) FROM PUBLIC;

-- As before, with the ticket kept rather than renewed at every call.
CREATE OR REPLACE FUNCTION public.qv_held_task(p_task bigint, p_ticket bigint) RETURNS qv_tasks LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
BEGIN
  PERFORM qv_keep_ticket(p_ticket);
  SELECT * INTO task FROM qv_tasks WHERE id = p_task AND ticket_id = p_ticket FOR UPDATE;
  IF task.id IS NULL THEN
    RAISE EXCEPTION 'task % is not held by ticket %', p_task, p_ticket USING ERRCODE = 'QV003';
  END IF;
  RETURN task;
END $$;

-- As before: the ticket's own tasks first, then the next waiting one; only a stage the caller's roles work. A take
-- from one queue named the stage only through "stage = p_stage OR p_stage = -1", which a plan kept for the session
-- cannot read from the index: it read and sorted every task of the project, finished ones too, at every take (or
-- planned the statement again each time). The one queue's take now names its stage, and the queue's index hands
-- over the next task.
CREATE OR REPLACE FUNCTION public.qv_receive_task(p_ticket bigint, p_project bigint, p_stage integer,
                                                  p_known bigint[], OUT task_id bigint, OUT task_stage integer,
                                                  OUT batch_ids bigint[], OUT lifetime_ms bigint,
                                                  OUT task_comment text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  worked integer[];
  caller oid := (SELECT r.oid FROM pg_roles r WHERE r.rolname = session_user);
BEGIN
  PERFORM qv_sweep_tickets();
  lifetime_ms := qv_keep_ticket(p_ticket);
  SELECT t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment FROM qv_tasks t
    WHERE t.ticket_id = p_ticket AND t.project_id = p_project AND (p_stage = -1 OR t.stage = p_stage)
      AND t.finished_at IS NULL AND NOT (t.id = ANY (coalesce(p_known, '{}')))
    ORDER BY t.taken_at, t.id LIMIT 1;
  IF task_id IS NOT NULL THEN
    RETURN;
  END IF;
  IF p_stage <> -1 THEN
    -- A task waits in a queue of its project (it refers to it), so the stage is worked when the caller's roles
    -- work it.
    IF NOT qv_caller_in(qv_stage_roles(p_stage)) THEN
      RETURN;
    END IF;
    -- The choice is made once: a subquery joined in the update may be scanned again for each row, and skipping the
    -- rows it has just locked it then picks a second task.
    WITH next AS MATERIALIZED (
        SELECT w.id FROM qv_tasks w WHERE w.project_id = p_project AND w.stage = p_stage
          AND w.ticket_id IS NULL AND w.finished_at IS NULL
          AND (w.postponed_until IS NULL OR w.postponed_until <= now())
          AND (w.assigned_user IS NULL OR w.assigned_user = caller)
        ORDER BY w.priority DESC, w.id LIMIT 1 FOR UPDATE SKIP LOCKED)
    UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
      FROM next WHERE t.id = next.id
      RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
    RETURN;
  END IF;
  -- Every task waits in a queue of its project, so the queues the caller works name the stages to take from.
  worked := ARRAY(SELECT q.stage FROM qv_queues q
                  WHERE q.project_id = p_project AND qv_caller_in(qv_stage_roles(q.stage)));
  WITH next AS MATERIALIZED (
      SELECT w.id FROM qv_tasks w WHERE w.project_id = p_project AND w.stage = ANY (worked)
        AND w.ticket_id IS NULL AND w.finished_at IS NULL
        AND (w.postponed_until IS NULL OR w.postponed_until <= now())
        AND (w.assigned_user IS NULL OR w.assigned_user = caller)
      ORDER BY w.priority DESC, w.id LIMIT 1 FOR UPDATE SKIP LOCKED)
  UPDATE qv_tasks t SET ticket_id = p_ticket, taken_at = now(), postponed_until = NULL, postponed_by = NULL
    FROM next WHERE t.id = next.id
    RETURNING t.id, t.stage, t.batch_ids, t.comment INTO task_id, task_stage, batch_ids, task_comment;
END $$;

-- A completion and its documents' move in one call, run as the caller (the row rules of the project's documents
-- hold): the documents of the task wait at the stage the task went on to. A project without its tables, or whose
-- documents the caller may not change, keeps their stage, and the completion stands. A station completed a task in
-- six exchanges with the server (the transaction, the call, a savepoint, the move, its undoing, the commit); one
-- exchange now, one transaction as before.
CREATE FUNCTION public.qv_complete_task_with_documents(p_task bigint, p_ticket bigint) RETURNS void
LANGUAGE plpgsql SECURITY INVOKER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  project bigint;
BEGIN
  PERFORM public.qv_complete_task(p_task, p_ticket);
  SELECT t.project_id INTO project FROM public.qv_tasks t WHERE t.id = p_task AND t.finished_at IS NULL;
  IF project IS NULL THEN
    RETURN;
  END IF;
  BEGIN
    -- The schema's name is made from the project's key, never from its name.
    EXECUTE format('UPDATE %I.qv_documents d SET stage = t.stage FROM public.qv_tasks t '
                   'WHERE t.id = $1 AND d.task_id = t.id AND d.stage <> t.stage', 'qv_project_' || project)
      USING p_task;
  EXCEPTION WHEN undefined_table OR insufficient_privilege THEN
    NULL;
  END;
END $$;
ALTER FUNCTION public.qv_complete_task_with_documents(bigint, bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_complete_task_with_documents(bigint, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_complete_task_with_documents(bigint, bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;
