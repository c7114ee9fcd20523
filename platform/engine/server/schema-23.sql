-- The server's schema, twenty-third step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and
-- locks stay.

SET search_path = public;

-- ---- The time the server was away is given back before any ticket is judged run out

-- The tickets live when the server went away get the time it was away from the first program connection after its
-- start. Anything a login did before that call judged the tickets by their old expiry: a ticket taken (whose sweep
-- sent every task of the tickets that ran out while the server was away back to its queue and removed the tickets),
-- a hold for writing (which removes the locks of run-out tickets from the batch it takes), and a renewal (which moved
-- the latest renewal the resume reckons from past the server's start, so that it gave nobody anything). A plain login
-- need not call the resume first; the server now does, wherever a ticket is judged run out, and reckons only from
-- renewals made before its start, which are also the only ones it gives time to.

CREATE OR REPLACE FUNCTION public.qv_resume_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '5s' SET statement_timeout = '60s' AS $$
DECLARE
  started timestamptz := pg_postmaster_start_time();
  lifetime interval := qv_ticket_lifetime();
  last_alive timestamptz;
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  PERFORM 1 FROM qv_server_runs FOR UPDATE;
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  -- A ticket taken or renewed since the start has had nothing taken from it.
  SELECT max(k.expires) - lifetime INTO last_alive FROM qv_tickets k WHERE k.expires - lifetime < started;
  IF last_alive IS NOT NULL THEN
    UPDATE qv_tickets k SET expires = k.expires + (started - last_alive)
      WHERE k.expires >= last_alive AND k.expires - lifetime < started;
  END IF;
  UPDATE qv_server_runs SET started_at = started;
  RETURN true;
END $$;

-- Whether the tickets are resumed for this start of the server (now, if not yet); false while another session is
-- resuming them, whose tickets are then not to be judged.
CREATE FUNCTION public.qv_tickets_resumed() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = pg_postmaster_start_time() THEN
    RETURN true;
  END IF;
  BEGIN
    PERFORM public.qv_resume_tickets();
  EXCEPTION WHEN lock_not_available THEN
    RETURN false;
  END;
  RETURN true;
END $$;
ALTER FUNCTION public.qv_tickets_resumed() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_tickets_resumed() FROM PUBLIC;

-- Each session's sweeps, at most once a second: sessions holding up the others end, statements past the bound are
-- cancelled or ended, transactions left open past theirs end, logins whose time out is up are let in again. Tickets
-- are swept only once they got the time the server was away.
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
DECLARE
  swept bigint;
  checked text := current_setting('qv.blockers_checked_at', true);
  now_s double precision := extract(epoch FROM clock_timestamp());
  due boolean := true;
BEGIN
  IF checked ~ '^[0-9]{1,12}(\.[0-9]*)?$' THEN
    due := checked::double precision NOT BETWEEN now_s - 1 AND now_s;
  END IF;
  IF due THEN
    PERFORM qv_end_blockers();
    PERFORM qv_end_long_statements();
    PERFORM qv_end_idle_transactions();
    IF EXISTS (SELECT 1 FROM qv_kept_out o WHERE o.until < now()) THEN
      PERFORM qv_let_in(NULL);
    END IF;
    PERFORM set_config('qv.blockers_checked_at', now_s::text, false);
  END IF;
  IF NOT public.qv_tickets_resumed() THEN
    RETURN false;
  END IF;
  UPDATE qv_tasks t SET ticket_id = NULL, taken_at = NULL
    WHERE t.id IN (SELECT w.id FROM qv_tasks w JOIN qv_tickets k ON k.id = w.ticket_id
                   WHERE k.expires < now() FOR UPDATE OF w SKIP LOCKED);
  DELETE FROM qv_tickets WHERE id IN (SELECT k.id FROM qv_tickets k WHERE k.expires < now()
                                        AND NOT EXISTS (SELECT 1 FROM qv_tasks w WHERE w.ticket_id = k.id)
                                      FOR UPDATE OF k SKIP LOCKED);
  GET DIAGNOSTICS swept = ROW_COUNT;
  RETURN swept > 0;
END $$;

-- A batch held for writing: as before, once the tickets got the time the server was away.
CREATE OR REPLACE FUNCTION public.qv_hold_for_write(p_ticket bigint, p_project bigint, p_kinds "char"[], p_ids bigint[], p_station text)
RETURNS bigint[] LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '30s' SET statement_timeout = '60s' AS $$
DECLARE
  batch bigint;
  taken bigint[] := '{}';
  bound bigint := coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200);
BEGIN
  -- Locks whose tickets ran out while the server was away are not another's to remove before those tickets got
  -- that time back.
  IF NOT public.qv_tickets_resumed() THEN
    RAISE EXCEPTION 'the server is giving its tickets back the time it was away' USING ERRCODE = '55P03';
  END IF;
  PERFORM qv_require(qv_working_roles());
  IF NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p_ticket AND k.user_name = session_user
                 AND k.expires >= now()) THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  FOREACH batch IN ARRAY qv_content_batches(p_project, p_kinds, p_ids) LOOP
    IF qv_other_holder(p_project, p_ticket, batch, NULL) IS NOT NULL THEN
      RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
        USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
    END IF;
    CONTINUE WHEN qv_ticket_covers(p_ticket, p_project, 'B', batch);
    UPDATE qv_locks l SET writes = l.writes + 1
      WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
    IF FOUND THEN
      taken := taken || batch;
      CONTINUE;
    END IF;
    IF NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator']) THEN
      RAISE EXCEPTION 'permission denied: no task of ticket % covers batch %', p_ticket, batch USING ERRCODE = '42501';
    END IF;
    IF qv_caller_locks() >= bound THEN
      RAISE EXCEPTION 'user % holds as many objects as a user may', session_user USING ERRCODE = '54000';
    END IF;
    IF public.qv_try_object_lock(p_project, 'B', batch) THEN
      -- Taken meanwhile by another connection of the same station (its worker, its window): counted once more.
      UPDATE qv_locks l SET writes = l.writes + 1
        WHERE l.project_id = p_project AND l.kind = 'B' AND l.object_id = batch AND l.ticket_id = p_ticket;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
      -- A lock whose ticket expired holds nothing any more; its station's writes are fenced.
      DELETE FROM qv_locks l USING qv_tickets k
        WHERE k.id = l.ticket_id AND k.expires < now() AND l.project_id = p_project AND l.kind = 'B'
          AND l.object_id = batch;
      INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station, kept, writes)
        VALUES (p_project, 'B', batch, p_ticket, coalesce(p_station, ''), false, 1)
        ON CONFLICT (project_id, kind, object_id) DO NOTHING;
      IF FOUND THEN
        taken := taken || batch;
        CONTINUE;
      END IF;
    END IF;
    RAISE EXCEPTION '% is held by another station', qv_content_name(p_project, 'B', batch)
      USING ERRCODE = 'QV007', DETAIL = qv_content_name(p_project, 'B', batch);
  END LOOP;
  RETURN taken;
END $$;
