-- The server's schema, third step: run by the server's owner after schema-2.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets and users stay.
--
-- What a station declares of itself no longer decides what it may do: a ticket's client type follows the roles of the
-- login that takes it, and a login puts work only on the stages of the project's workflow its roles reach, at a
-- priority its roles may give.

SET search_path = public;

-- ---- The client type of a ticket

-- The client types the stations of each role connect as (an operator's station declares none, -1). A ticket limit
-- per client type counted the type the station declared: a verifier declaring the operator's type took as many
-- tickets as it liked.
CREATE FUNCTION public.qv_role_client_types() RETURNS TABLE (role_name text, client_type integer)
LANGUAGE sql IMMUTABLE AS $$
  VALUES ('qv_operator', -1), ('qv_verifier', 2), ('qv_validator', 3), ('qv_senior_corrector', 2),
         ('qv_senior_corrector', 3), ('qv_setup', 5)
$$;

-- The client type a ticket of the caller counts as: the declared one when one of the caller's roles runs that kind
-- of station, otherwise the highest one its roles run. An administrator runs every kind.
CREATE FUNCTION public.qv_ticket_client_type(p_declared integer) RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT CASE
    WHEN public.qv_caller_in(ARRAY['qv_administrator']) THEN p_declared
    WHEN EXISTS (SELECT 1 FROM public.qv_role_client_types() r
                 WHERE r.client_type = p_declared AND pg_has_role(session_user, r.role_name, 'MEMBER'))
      THEN p_declared
    ELSE (SELECT max(r.client_type) FROM public.qv_role_client_types() r
          WHERE pg_has_role(session_user, r.role_name, 'MEMBER'))
  END
$$;
ALTER FUNCTION public.qv_role_client_types() OWNER TO qv_owner;
ALTER FUNCTION public.qv_ticket_client_type(integer) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_role_client_types(), public.qv_ticket_client_type(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_role_client_types(), public.qv_ticket_client_type(integer)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

CREATE OR REPLACE FUNCTION public.qv_acquire_ticket(p_client_type integer, p_user_role integer,
                                                    OUT ticket_id bigint, OUT lifetime_ms bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  counted_type integer;
  max_tickets integer;
  free_place integer;
BEGIN
  PERFORM qv_require(qv_working_roles());
  counted_type := qv_ticket_client_type(p_client_type);
  PERFORM qv_sweep_tickets();
  SELECT value INTO max_tickets FROM qv_settings WHERE name = 'max_tickets_' || counted_type;
  IF max_tickets IS NOT NULL THEN
    SELECT p.place INTO free_place FROM qv_ticket_places p
      WHERE p.client_type = counted_type AND p.place <= max_tickets
        AND (p.ticket_id IS NULL OR NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p.ticket_id
                                                                             AND k.expires >= now()))
      ORDER BY p.place LIMIT 1 FOR UPDATE SKIP LOCKED;
    -- Tickets taken before the limit was set hold no place, and count too.
    IF free_place IS NULL OR (SELECT count(*) FROM qv_tickets k WHERE k.client_type = counted_type
                                                                 AND k.expires >= now()) >= max_tickets THEN
      RAISE EXCEPTION 'at most % tickets of client type %', max_tickets, counted_type
        USING ERRCODE = 'QV001', DETAIL = max_tickets::text;
    END IF;
  END IF;
  INSERT INTO qv_tickets (client_type, user_name, user_role, expires)
    VALUES (counted_type, session_user, p_user_role, now() + qv_ticket_lifetime())
    RETURNING id, (extract(epoch FROM expires - now()) * 1000)::bigint INTO ticket_id, lifetime_ms;
  IF free_place IS NOT NULL THEN
    UPDATE qv_ticket_places p SET ticket_id = qv_acquire_ticket.ticket_id
      WHERE p.client_type = counted_type AND p.place = free_place;
  END IF;
END $$;

-- ---- Where a login may put work

-- Whether the caller has a part in the project: its schema is there and open to the caller (an administrator who
-- keeps a role out of a project takes that away).
CREATE FUNCTION public.qv_caller_in_project(p_project bigint) RETURNS boolean LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.qv_projects p JOIN pg_namespace n ON n.nspname = 'qv_project_' || p.id
                 WHERE p.id = p_project AND has_schema_privilege(session_user, n.oid, 'USAGE'))
$$;

-- How far along the project's workflow the caller's work reaches from a position of it (0: new work): through the
-- stages its roles work, up to and including the first one another role works (its work is handed on there, not
-- past it). The exceptions queue stands beside the workflow.
CREATE FUNCTION public.qv_workflow_reach(p_project bigint, p_from integer) RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT coalesce(
    (SELECT min(q.position) FROM public.qv_queues q
     WHERE q.project_id = p_project AND q.position > p_from AND q.stage <> 1000
       AND NOT public.qv_caller_in(public.qv_stage_roles(q.stage))),
    (SELECT max(q.position) FROM public.qv_queues q WHERE q.project_id = p_project),
    p_from)
$$;

-- Refuses (42501) work over the batches the caller puts at the stage of the project, coming from a position of its
-- workflow (0: new work), at the priority (-1: the task's own). Set-up users shape the workflow and put work
-- anywhere; the others put it within their reach or aside at the exceptions. Only those who set batch priorities
-- give one above normal (2); the others may pass on what the batches were given.
CREATE FUNCTION public.qv_check_put_work(p_project bigint, p_stage integer, p_from integer, p_priority integer,
                                         p_batch_ids bigint[])
RETURNS void LANGUAGE plpgsql STABLE SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  target integer;
  batch_priority integer;
BEGIN
  IF qv_caller_in(ARRAY['qv_administrator']) THEN
    RETURN;
  END IF;
  IF coalesce(p_priority, -1) > 2 AND NOT qv_caller_in(ARRAY['qv_setup', 'qv_senior_corrector']) THEN
    IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_batches') IS NOT NULL THEN
      EXECUTE format('SELECT max(b.priority) FROM %I.qv_batches b WHERE b.id = ANY ($1)', 'qv_project_' || p_project)
        INTO batch_priority USING coalesce(p_batch_ids, '{}');
    END IF;
    IF batch_priority IS NULL OR p_priority > batch_priority THEN
      RAISE EXCEPTION 'permission denied: % may not give priority %', session_user, p_priority USING ERRCODE = '42501';
    END IF;
  END IF;
  IF p_stage = 1000 OR qv_caller_in(ARRAY['qv_setup']) THEN
    RETURN;
  END IF;
  SELECT q.position INTO target FROM qv_queues q WHERE q.project_id = p_project AND q.stage = p_stage;
  -- A stage without a queue is refused by the task's reference to its queue (23503), as before.
  IF target IS NOT NULL AND target > qv_workflow_reach(p_project, coalesce(p_from, 0)) THEN
    RAISE EXCEPTION 'permission denied: stage % of the workflow lies past the work of %', p_stage, session_user
      USING ERRCODE = '42501';
  END IF;
END $$;
ALTER FUNCTION public.qv_caller_in_project(bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_workflow_reach(bigint, integer) OWNER TO qv_owner;
ALTER FUNCTION public.qv_check_put_work(bigint, integer, integer, integer, bigint[]) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_caller_in_project(bigint), public.qv_workflow_reach(bigint, integer),
  public.qv_check_put_work(bigint, integer, integer, integer, bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_caller_in_project(bigint), public.qv_workflow_reach(bigint, integer),
  public.qv_check_put_work(bigint, integer, integer, integer, bigint[])
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

CREATE OR REPLACE FUNCTION public.qv_create_task(p_project bigint, p_stage integer, p_priority integer,
                                                 p_batch_ids bigint[], p_comment text, p_user bigint,
                                                 p_documents integer DEFAULT 0) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  IF p_stage = 1000 THEN
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator', 'qv_validator', 'qv_senior_corrector']);
  ELSE
    PERFORM qv_require(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']);
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  PERFORM qv_check_put_work(p_project, p_stage, 0, p_priority, p_batch_ids);
  IF coalesce(p_user, -1) <> -1
     AND NOT EXISTS (SELECT 1 FROM qv_queue_users(p_project, p_stage) u WHERE u.user_id = p_user) THEN
    RAISE EXCEPTION 'user % does not work the queue of stage %', p_user, p_stage USING ERRCODE = '22023';
  END IF;
  INSERT INTO qv_tasks (project_id, stage, priority, batch_ids, comment, assigned_user, document_count)
    VALUES (p_project, p_stage, greatest(p_priority, 0), coalesce(p_batch_ids, '{}'), coalesce(p_comment, ''),
            CASE WHEN coalesce(p_user, -1) = -1 THEN NULL ELSE p_user::oid END, greatest(coalesce(p_documents, 0), 0))
    RETURNING qv_tasks.id INTO id;
  RETURN id;
END $$;

-- A held task goes on within the sender's reach from the stage it stands at (back along the workflow always).
CREATE OR REPLACE FUNCTION public.qv_send_task(p_task bigint, p_ticket bigint, p_stage integer, p_comment text,
                                               p_priority integer)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  task qv_tasks;
BEGIN
  task := qv_held_task(p_task, p_ticket);
  PERFORM qv_check_put_work(task.project_id, p_stage,
                            (SELECT q.position FROM qv_queues q
                             WHERE q.project_id = task.project_id AND q.stage = task.stage), p_priority,
                            task.batch_ids);
  UPDATE qv_tasks SET ticket_id = NULL, taken_at = NULL, stage = p_stage, comment = coalesce(p_comment, ''),
      priority = CASE WHEN p_priority = -1 THEN priority ELSE p_priority END
    WHERE id = p_task;
END $$;

-- ---- Tickets renewed in place

-- Every take and every completion renews its ticket. With an index on the expiry each renewal left a dead row version
-- and an index entry behind, and the sweep at every take read through all of them until the table was vacuumed:
-- receivers slowed one another down the longer they ran. The tickets are as few as the stations, read whole; their
-- renewals now stay on their page (heap-only updates).
DROP INDEX public.qv_tickets_expires;

-- The lifetime read in the renewal's own statement rather than through a function of its own per call.
CREATE OR REPLACE FUNCTION public.qv_renew_ticket(p_ticket bigint) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  lifetime_ms bigint;
BEGIN
  UPDATE qv_tickets SET expires = now() + make_interval(secs => coalesce(
      (SELECT s.value FROM qv_settings s WHERE s.name = 'ticket_seconds'), 600))
    WHERE id = p_ticket AND user_name = session_user AND expires >= now()
    RETURNING (extract(epoch FROM expires - now()) * 1000)::bigint INTO lifetime_ms;
  IF lifetime_ms IS NULL THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  RETURN lifetime_ms;
END $$;
