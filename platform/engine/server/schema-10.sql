-- The server's schema, tenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- Content only under what the caller holds

-- A login with any live ticket wrote the content of every batch no other station held: a verifier with no task
-- rewrote field values, an operator renamed batches it never opened. A row of batch content (and what it becomes) is
-- now written only by a caller whose own live ticket holds a task over its batch, or a lock on its batch or its
-- document, and never where another user's live ticket holds the batch (a task over it, or its lock) or the document.
-- A station that writes outside a task holds what it writes for as long as the write takes (qv_hold_for_write, given
-- back by qv_release_for_write); such a hold and a lock the station keeps (qv_lock_object) are one lock row, which
-- goes once neither needs it.
ALTER TABLE public.qv_locks ADD COLUMN kept boolean NOT NULL DEFAULT true;
ALTER TABLE public.qv_locks ADD COLUMN writes integer NOT NULL DEFAULT 0;

-- Whether another user's live ticket holds the batch (a task over it, or its lock) or the document (its lock).
CREATE FUNCTION public.qv_held_by_others(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (
           SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
           WHERE l.project_id = p_project AND k.user_name <> session_user AND k.expires >= now()
             AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
      OR EXISTS (
           SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
           WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name <> session_user
             AND k.expires >= now() AND p_batch = ANY (t.batch_ids))
$$;

-- Whether the caller's own live ticket holds the batch (a task over it, or its lock) or the document (its lock).
CREATE FUNCTION public.qv_held_by_caller(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (
           SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
           WHERE l.project_id = p_project AND k.user_name = session_user AND k.expires >= now()
             AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
      OR EXISTS (
           SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
           WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name = session_user
             AND k.expires >= now() AND p_batch = ANY (t.batch_ids))
$$;

-- A row of no batch and no document (a watched folder's key for a file that gave no document) is anyone's at work.
CREATE OR REPLACE FUNCTION public.qv_may_write(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT public.qv_making_project(p_project)
      OR (public.qv_at_work(p_project)
          AND ((p_batch IS NULL AND p_document = 0)
               OR (public.qv_held_by_caller(p_project, p_batch, p_document)
                   AND NOT public.qv_held_by_others(p_project, p_batch, p_document))))
$$;
ALTER FUNCTION public.qv_held_by_others(bigint, bigint, bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_held_by_caller(bigint, bigint, bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_held_by_others(bigint, bigint, bigint), public.qv_held_by_caller(bigint, bigint, bigint)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_held_by_others(bigint, bigint, bigint), public.qv_held_by_caller(bigint, bigint, bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_project_owner;

-- The batches a write names: batches ('B') as they are, documents ('d') and pages ('p') by their batches. Read in the
-- project's tables.
CREATE FUNCTION public.qv_content_batches(p_project bigint, p_kinds "char"[], p_ids bigint[]) RETURNS bigint[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  batches bigint[];
BEGIN
  IF cardinality(coalesce(p_kinds, '{}')) <> cardinality(coalesce(p_ids, '{}'))
     OR EXISTS (SELECT 1 FROM unnest(p_kinds) AS u(k) WHERE k IS NULL OR k NOT IN ('B', 'd', 'p')) THEN
    RAISE EXCEPTION 'no such kind of content' USING ERRCODE = '22023';
  END IF;
  IF to_regclass(quote_ident(s) || '.qv_pages') IS NULL THEN
    RETURN '{}';
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  EXECUTE format('SELECT coalesce(array_agg(DISTINCT b ORDER BY b), ''{}'') FROM ('
                 'SELECT o.id FROM unnest($1, $2) AS o(kind, id) WHERE o.kind = ''B'' '
                 'UNION SELECT d.batch_id FROM unnest($1, $2) AS o(kind, id) JOIN %1$I.qv_documents d ON d.id = o.id '
                 'WHERE o.kind = ''d'' '
                 'UNION SELECT d.batch_id FROM unnest($1, $2) AS o(kind, id) JOIN %1$I.qv_pages g ON g.id = o.id '
                 'JOIN %1$I.qv_documents d ON d.id = g.document_id WHERE o.kind = ''p'') AS x(b) '
                 'WHERE b IS NOT NULL', s)
    INTO batches USING p_kinds, p_ids;
  RETURN batches;
END $$;

-- The name a station shows for a batch or document another station holds.
CREATE FUNCTION public.qv_content_name(p_project bigint, p_kind "char", p_object bigint) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  name text;
BEGIN
  EXECUTE format('SELECT x.name FROM %I.%I x WHERE x.id = $1', 'qv_project_' || p_project,
                 CASE WHEN p_kind = 'B' THEN 'qv_batches' ELSE 'qv_documents' END)
    INTO name USING p_object;
  RETURN coalesce(name, p_object::text);
EXCEPTION WHEN undefined_table OR invalid_schema_name THEN
  RETURN p_object::text;
END $$;
ALTER FUNCTION public.qv_content_batches(bigint, "char"[], bigint[]) OWNER TO qv_project_owner;
ALTER FUNCTION public.qv_content_name(bigint, "char", bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_content_batches(bigint, "char"[], bigint[]),
  public.qv_content_name(bigint, "char", bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_content_batches(bigint, "char"[], bigint[]),
  public.qv_content_name(bigint, "char", bigint) TO qv_owner;

-- Takes the right to change an object's lock for the rest of the transaction. Another session changing it at this
-- moment (most often the same station's other connection, between two of its writes) is waited for a little, never
-- longer: a session that keeps it in a transaction left open gets the object answered as held.
CREATE FUNCTION public.qv_try_object_lock(p_project bigint, p_kind "char", p_object bigint) RETURNS boolean
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  FOR attempt IN 1 .. 20 LOOP
    IF pg_try_advisory_xact_lock(7302, hashtext(format('%s:%s:%s', p_project, p_kind, p_object))) THEN
      RETURN true;
    END IF;
    PERFORM pg_sleep(0.02);
  END LOOP;
  RETURN false;
END $$;
ALTER FUNCTION public.qv_try_object_lock(bigint, "char", bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_try_object_lock(bigint, "char", bigint) FROM PUBLIC;

-- Holds the batches a write of the caller's station names for as long as the write takes, under its ticket: nothing
-- where a task of that ticket covers the batch; a lock the ticket has already counts once more; otherwise a new lock,
-- as qv_lock_object gives one (operators, set-up users and administrators, within the bound, never waited for).
-- Answers the batches held, which qv_release_for_write gives back; refuses (QV007, the batch's name in the detail)
-- when another station holds one of them, and then holds nothing.
CREATE FUNCTION public.qv_hold_for_write(p_ticket bigint, p_project bigint, p_kinds "char"[], p_ids bigint[],
                                         p_station text) RETURNS bigint[]
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  batch bigint;
  taken bigint[] := '{}';
  bound bigint := coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200);
  held bigint;
BEGIN
  PERFORM qv_require(qv_working_roles());
  IF NOT EXISTS (SELECT 1 FROM qv_tickets k WHERE k.id = p_ticket AND k.user_name = session_user
                 AND k.expires >= now()) THEN
    RAISE EXCEPTION 'ticket % is gone: expired, or not the caller''s', p_ticket USING ERRCODE = 'QV002';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  FOREACH batch IN ARRAY qv_content_batches(p_project, p_kinds, p_ids) LOOP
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
    SELECT count(*) INTO held FROM qv_locks l WHERE l.ticket_id = p_ticket;
    IF held >= bound THEN
      RAISE EXCEPTION 'ticket % holds as many objects as a ticket may', p_ticket USING ERRCODE = '54000';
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

-- Gives back the holds of a write (as qv_hold_for_write answered them); a lock goes once no write holds it and the
-- station keeps it no more.
CREATE FUNCTION public.qv_release_for_write(p_ticket bigint, p_project bigint, p_batches bigint[]) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  UPDATE public.qv_locks l SET writes = l.writes - 1 FROM public.qv_tickets k
    WHERE k.id = l.ticket_id AND k.user_name = session_user AND l.ticket_id = p_ticket
      AND l.project_id = p_project AND l.kind = 'B' AND l.object_id = ANY (p_batches) AND l.writes > 0;
  DELETE FROM public.qv_locks l USING public.qv_tickets k
    WHERE k.id = l.ticket_id AND k.user_name = session_user AND l.ticket_id = p_ticket
      AND l.project_id = p_project AND l.kind = 'B' AND l.object_id = ANY (p_batches) AND NOT l.kept AND l.writes <= 0;
$$;
ALTER FUNCTION public.qv_hold_for_write(bigint, bigint, "char"[], bigint[], text) OWNER TO qv_owner;
ALTER FUNCTION public.qv_release_for_write(bigint, bigint, bigint[]) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_hold_for_write(bigint, bigint, "char"[], bigint[], text),
  public.qv_release_for_write(bigint, bigint, bigint[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_hold_for_write(bigint, bigint, "char"[], bigint[], text),
  public.qv_release_for_write(bigint, bigint, bigint[])
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

-- A lock a station keeps: as before, and one a write of the station holds at that moment is kept from then on.
CREATE OR REPLACE FUNCTION public.qv_lock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint,
                                                 p_station text)
RETURNS text LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  holder text;
  held bigint;
BEGIN
  PERFORM qv_sweep_tickets();
  PERFORM qv_renew_ticket(p_ticket);
  -- Held already: the ticket keeps it.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object;
  IF FOUND THEN
    RETURN '';
  END IF;
  IF NOT qv_caller_in(ARRAY['qv_administrator']) AND NOT qv_caller_in_project(p_project) THEN
    RAISE EXCEPTION 'permission denied: % has no part in project %', session_user, p_project USING ERRCODE = '42501';
  END IF;
  IF p_kind IS NULL OR p_kind NOT IN ('B', 'D', 'T') THEN
    RAISE EXCEPTION 'no such kind of lock' USING ERRCODE = '22023';
  END IF;
  IF p_kind = 'T' AND NOT qv_caller_in(ARRAY['qv_setup', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not edit definitions', session_user USING ERRCODE = '42501';
  END IF;
  IF p_kind IN ('B', 'D') AND NOT qv_caller_in(ARRAY['qv_operator', 'qv_setup', 'qv_administrator'])
     AND NOT qv_ticket_covers(p_ticket, p_project, p_kind, p_object) THEN
    RAISE EXCEPTION 'permission denied: no task of ticket % covers that', p_ticket USING ERRCODE = '42501';
  END IF;
  SELECT count(*) INTO held FROM qv_locks l WHERE l.ticket_id = p_ticket;
  IF held >= coalesce((SELECT s.value FROM qv_settings s WHERE s.name = 'max_locks'), 200) THEN
    RAISE EXCEPTION 'ticket % holds as many objects as a ticket may', p_ticket USING ERRCODE = '54000';
  END IF;
  IF NOT public.qv_try_object_lock(p_project, p_kind, p_object) THEN
    RETURN 'another station';
  END IF;
  INSERT INTO qv_locks (project_id, kind, object_id, ticket_id, station)
    VALUES (p_project, p_kind, p_object, p_ticket, coalesce(p_station, ''))
    ON CONFLICT (project_id, kind, object_id) DO NOTHING;
  -- A write of the same station may have held it meanwhile: the station keeps it from now on.
  UPDATE qv_locks l SET kept = true WHERE l.ticket_id = p_ticket AND l.project_id = p_project AND l.kind = p_kind
    AND l.object_id = p_object AND NOT l.kept;
  SELECT CASE WHEN l.ticket_id = p_ticket THEN '' ELSE k.user_name || '@' || l.station END INTO holder
    FROM qv_locks l JOIN qv_tickets k ON k.id = l.ticket_id
    WHERE l.project_id = p_project AND l.kind = p_kind AND l.object_id = p_object;
  RETURN coalesce(holder, '');
END $$;

-- A lock the station lets go of stays while a write of it still holds it.
CREATE OR REPLACE FUNCTION public.qv_unlock_object(p_ticket bigint, p_project bigint, p_kind "char", p_object bigint)
RETURNS void LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  UPDATE public.qv_locks l SET kept = false FROM public.qv_tickets k
    WHERE k.id = l.ticket_id AND k.user_name = session_user AND l.ticket_id = p_ticket AND l.project_id = p_project
      AND l.kind = p_kind AND l.object_id = p_object AND l.writes > 0;
  DELETE FROM public.qv_locks l USING public.qv_tickets k
    WHERE k.id = l.ticket_id AND k.user_name = session_user AND l.ticket_id = p_ticket AND l.project_id = p_project
      AND l.kind = p_kind AND l.object_id = p_object AND l.writes <= 0;
$$;

-- ---- Work moves only out of the caller's own tasks

-- Documents sent to a stage without a task left whatever task they lay in: a station took the documents of a task
-- waiting for another station out of it, and that station then received a task with nothing left in it. They now
-- leave only a task the caller's own live ticket holds (its station hands the task's documents on); any other open
-- task keeps them and the sending is refused, naming it (QV006). And since a station outside a task holds what it
-- writes only while it writes, the documents are sent by a caller who holds them or may hold them, never where another
-- station holds them.
CREATE OR REPLACE FUNCTION public.qv_mark_documents(p_project bigint, p_stage integer, p_task bigint, p_document_ids bigint[],
                                         p_batch_ids bigint[], p_from_task bigint DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  task public.qv_tasks;
  from_task public.qv_tasks;
  from_position integer;
  moved integer;
  holder bigint;
BEGIN
  PERFORM public.qv_require(public.qv_working_roles());
  IF NOT public.qv_at_work(p_project) THEN
    RAISE EXCEPTION '% holds no live ticket', session_user USING ERRCODE = 'QV002';
  END IF;
  IF to_regnamespace(s) IS NULL OR NOT EXISTS (SELECT 1 FROM public.qv_queues q WHERE q.project_id = p_project
                                                AND q.stage = p_stage) THEN
    RAISE EXCEPTION 'project % has no queue of stage %', p_project, p_stage USING ERRCODE = '23503';
  END IF;
  IF coalesce(p_task, 0) <> 0 THEN
    SELECT * INTO task FROM public.qv_tasks t WHERE t.id = p_task AND t.project_id = p_project AND t.stage = p_stage
      AND t.finished_at IS NULL;
    IF task.id IS NULL THEN
      RAISE EXCEPTION 'task % does not wait at stage %', p_task, p_stage USING ERRCODE = 'QV004';
    END IF;
    PERFORM public.qv_check_put_work(p_project, p_stage, 0, -1, task.batch_ids);
    IF p_from_task IS NOT NULL THEN
      -- Handed over by this caller's ticket in this transaction: finished, completed by a ticket of the caller.
      SELECT t.* INTO from_task FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.completed_by
        WHERE t.id = p_from_task AND t.project_id = p_project AND k.user_name = session_user AND k.expires >= now();
      IF from_task.id IS NULL THEN
        RAISE EXCEPTION 'task % is not held by ticket %', p_from_task, NULL USING ERRCODE = 'QV003';
      END IF;
      EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 WHERE d.task_id = $3 '
                     'AND d.batch_id = ANY ($4)', s)
        USING p_stage, p_task, p_from_task, task.batch_ids;
      GET DIAGNOSTICS moved = ROW_COUNT;
      RETURN moved;
    END IF;
    -- A task made in this transaction takes no document another open task holds (locked against another station's
    -- send meanwhile); documents joining an exception task that waits are the exception roles' to move.
    IF task.created_at = now() THEN
      EXECUTE format('SELECT min(d.task_id) FROM (SELECT d.task_id FROM %I.qv_documents d WHERE d.id = ANY ($1) '
                     'ORDER BY d.id FOR NO KEY UPDATE) d '
                     'WHERE d.task_id <> $2 AND public.qv_task_keeps_documents(d.task_id, $3, $4)', s)
        INTO holder USING p_document_ids, p_task, p_project, p_stage;
      IF holder IS NOT NULL THEN
        RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006',
          DETAIL = holder::text;
      END IF;
    END IF;
    EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 FROM unnest($3::bigint[], $4::bigint[]) '
                   'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id AND d.batch_id = ANY ($5)', s)
      USING p_stage, p_task, p_document_ids, p_batch_ids, task.batch_ids;
    GET DIAGNOSTICS moved = ROW_COUNT;
    RETURN moved;
  END IF;
  -- Documents of an open task stay in it unless the caller's own live ticket holds that task: sent without a task,
  -- they would leave a task waiting for another station, or held by one.
  EXECUTE format('SELECT min(d.task_id) FROM %I.qv_documents d JOIN public.qv_tasks t ON t.id = d.task_id '
                 'WHERE d.id = ANY ($1) AND t.finished_at IS NULL AND NOT EXISTS (SELECT 1 FROM public.qv_tickets k '
                 'WHERE k.id = t.ticket_id AND k.user_name = session_user AND k.expires >= now())', s)
    INTO holder USING p_document_ids;
  IF holder IS NOT NULL THEN
    RAISE EXCEPTION 'a document lies in open task % already', holder USING ERRCODE = 'QV006', DETAIL = holder::text;
  END IF;
  EXECUTE format('SELECT coalesce(max(q.position), 0) FROM %I.qv_documents d JOIN public.qv_queues q '
                 'ON q.project_id = $1 AND q.stage = d.stage WHERE d.id = ANY ($2)', s)
    INTO from_position USING p_project, p_document_ids;
  PERFORM public.qv_check_put_work(p_project, p_stage, from_position, -1, p_batch_ids);
  -- The caller holds their batches or documents (a task, a lock), or is one who may hold them; no other station does.
  EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = 0 FROM unnest($2::bigint[], $3::bigint[]) '
                 'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id '
                 'AND NOT public.qv_held_by_others($4, d.batch_id, d.id) '
                 'AND (public.qv_held_by_caller($4, d.batch_id, d.id) '
                 'OR public.qv_caller_in(ARRAY[''qv_operator'', ''qv_setup'', ''qv_administrator'']))', s)
    USING p_stage, p_document_ids, p_batch_ids, p_project;
  GET DIAGNOSTICS moved = ROW_COUNT;
  RETURN moved;
END $$;

-- ---- No task without work

-- A login made a task over a batch by plain SQL and put none of the batch's documents in it: a station received a task
-- with nothing to do and passed it on as done, and the batch was named by an open task meanwhile. A task a working
-- login makes over batches that have documents now takes at least one of them by the end of its transaction (as the
-- stations put their documents in the task they make, in the same transaction); a batch still without documents may
-- be sent on as it is, and a task names at least one batch.
CREATE FUNCTION public.qv_check_task_work() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || NEW.project_id;
  taken boolean;
  work boolean;
BEGIN
  IF to_regclass(quote_ident(s) || '.qv_documents') IS NULL
     OR EXISTS (SELECT 1 FROM pg_roles r WHERE r.rolname = session_user AND r.rolsuper)
     OR NOT EXISTS (SELECT 1 FROM public.qv_tasks t WHERE t.id = NEW.id AND t.finished_at IS NULL) THEN
    RETURN NULL;
  END IF;
  -- The schema's name is made from the project's key, never from its name.
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I.qv_documents d WHERE d.task_id = $1), '
                 'EXISTS (SELECT 1 FROM %I.qv_documents d WHERE d.batch_id = ANY ($2))', s, s)
    INTO taken, work USING NEW.id, NEW.batch_ids;
  IF (work OR cardinality(NEW.batch_ids) = 0) AND NOT taken THEN
    RAISE EXCEPTION 'task % takes none of the documents of its batches', NEW.id USING ERRCODE = 'QV008';
  END IF;
  RETURN NULL;
END $$;
ALTER FUNCTION public.qv_check_task_work() OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_check_task_work() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_check_task_work()
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_owner;
CREATE CONSTRAINT TRIGGER qv_task_work AFTER INSERT ON public.qv_tasks DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION public.qv_check_task_work();


-- ---- Images only from a station that holds work

-- An image belongs to no batch until a page shows it, and any login with a live ticket stored images, as many and as
-- large as it liked. An image is now added only by a caller whose own live ticket holds a task or a lock in the
-- project (a station adds images as it writes the pages that show them, under what it holds). Made again with the
-- rule.
CREATE FUNCTION public.qv_holds_content(p_project bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
                 WHERE l.project_id = p_project AND l.kind IN ('B', 'D') AND k.user_name = session_user
                   AND k.expires >= now())
      OR EXISTS (SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
                 WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name = session_user
                   AND k.expires >= now())
$$;
ALTER FUNCTION public.qv_holds_content(bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_holds_content(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_holds_content(bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_project_owner;

CREATE OR REPLACE FUNCTION public.qv_content_rules(p_project bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp SET client_min_messages = warning AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  p text := p_project::text;
  working constant text := 'qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup';
  r record;
  batch_of_document constant text := '(SELECT d.batch_id FROM %1$I.qv_documents d WHERE d.id = %2$s)';
  document_of_page constant text := '(SELECT g.document_id FROM %1$I.qv_pages g WHERE g.id = %2$s)';
  rule text;
  old_rules constant text[] := ARRAY['qv_content_read', 'qv_content_setup', 'qv_content_add', 'qv_content_change',
                                     'qv_content_delete', 'qv_content_write'];
  name text;
BEGIN
  -- table, the row's batch, the row's document (SQL over the row's columns).
  FOR r IN SELECT * FROM (VALUES
      ('qv_batches', 'id', 'NULL::bigint'),
      ('qv_documents', 'batch_id', 'id'),
      ('qv_pages', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_field_values', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_document_nodes', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_rule_errors', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_hot_folder_files', format(batch_of_document, s, 'document_id'), 'document_id'),
      ('qv_registration', format('coalesce(batch_id, %s)', format(batch_of_document, s, 'document_id')),
       'document_id'),
      ('qv_page_tables', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id')),
      ('qv_page_registrations', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id')),
      ('qv_page_block_regions', format(batch_of_document, s, format(document_of_page, s, 'page_id')),
       format(document_of_page, s, 'page_id'))) AS t(name, batch, document)
  LOOP
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || r.name) IS NULL;
    EXECUTE format('ALTER TABLE %I.%I ENABLE ROW LEVEL SECURITY', s, r.name);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.%I', name, s, r.name);
    END LOOP;
    rule := format('public.qv_may_write(%s, %s, %s)', p, r.batch, r.document);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.%I FOR SELECT USING (true)', s, r.name);
    IF r.name = 'qv_batches' THEN
      EXECUTE format('CREATE POLICY qv_content_add ON %I.%I FOR INSERT TO qv_administrator, qv_setup, qv_operator '
                     'WITH CHECK (public.qv_at_work(%s))', s, r.name, p);
    ELSE
      EXECUTE format('CREATE POLICY qv_content_add ON %I.%I FOR INSERT TO %s WITH CHECK (%s)', s, r.name, working, rule);
    END IF;
    EXECUTE format('CREATE POLICY qv_content_change ON %I.%I FOR UPDATE TO %s USING (%s) WITH CHECK (%s)',
                   s, r.name, working, rule, rule);
    EXECUTE format('CREATE POLICY qv_content_delete ON %I.%I FOR DELETE TO %s USING (%s)', s, r.name, working, rule);
  END LOOP;
  IF to_regclass(quote_ident(s) || '.qv_images') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_images ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_images', name, s);
    END LOOP;
    rule := format('public.qv_at_work(%2$s) AND NOT EXISTS (SELECT 1 FROM %1$I.qv_pages g '
                   'JOIN %1$I.qv_documents d ON d.id = g.document_id '
                   'WHERE (g.image_id = qv_images.id OR g.registration_image_id = qv_images.id) '
                   'AND NOT public.qv_may_write(%2$s, d.batch_id, d.id))', s, p);
    EXECUTE format('CREATE POLICY qv_content_read ON %I.qv_images FOR SELECT USING (true)', s);
    EXECUTE format('CREATE POLICY qv_content_add ON %I.qv_images FOR INSERT TO %s '
                   'WITH CHECK (public.qv_making_project(%s) OR (public.qv_at_work(%s) AND public.qv_holds_content(%s)))',
                   s, working, p, p, p);
    EXECUTE format('CREATE POLICY qv_content_change ON %I.qv_images FOR UPDATE TO %s USING (%s) WITH CHECK (%s)',
                   s, working, rule, rule);
    EXECUTE format('CREATE POLICY qv_content_delete ON %I.qv_images FOR DELETE TO %s USING (%s)', s, working, rule);
  END IF;
  FOREACH name IN ARRAY ARRAY['qv_batches', 'qv_documents'] LOOP
    CONTINUE WHEN to_regclass(quote_ident(s) || '.' || name) IS NULL;
    EXECUTE format('DROP TRIGGER IF EXISTS qv_workflow ON %I.%I', s, name);
    EXECUTE format('CREATE TRIGGER qv_workflow BEFORE INSERT OR UPDATE ON %I.%I FOR EACH ROW '
                   'EXECUTE FUNCTION public.qv_guard_workflow()', s, name);
  END LOOP;
  -- Secrets go only to the roles that use them: the project's password (its hash) to the set-up users and
  -- administrators who ask for it and set it.
  IF to_regclass(quote_ident(s) || '.qv_meta') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_meta ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY ARRAY['qv_meta_read', 'qv_meta_setup'] LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_meta', name, s);
    END LOOP;
    EXECUTE format('CREATE POLICY qv_meta_read ON %I.qv_meta FOR SELECT USING (key <> ''password'')', s);
    EXECUTE format('CREATE POLICY qv_meta_setup ON %I.qv_meta TO qv_administrator, qv_setup USING (true) '
                   'WITH CHECK (true)', s);
  END IF;
  -- An import profile keeps the passwords of the places it fetches from (an FTP account): read and kept only by the
  -- roles that import and keep profiles (operators, set-up users, administrators).
  IF to_regclass(quote_ident(s) || '.qv_import_profiles') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_import_profiles ENABLE ROW LEVEL SECURITY', s);
    EXECUTE format('DROP POLICY IF EXISTS qv_profiles_use ON %I.qv_import_profiles', s);
    EXECUTE format('CREATE POLICY qv_profiles_use ON %I.qv_import_profiles TO qv_administrator, qv_operator, qv_setup '
                   'USING (true) WITH CHECK (true)', s);
  END IF;
  -- What recognition learns of a definition's pages is kept by whoever is at work in the project.
  IF to_regclass(quote_ident(s) || '.qv_template_fingerprints') IS NOT NULL THEN
    EXECUTE format('ALTER TABLE %I.qv_template_fingerprints ENABLE ROW LEVEL SECURITY', s);
    FOREACH name IN ARRAY old_rules LOOP
      EXECUTE format('DROP POLICY IF EXISTS %I ON %I.qv_template_fingerprints', name, s);
    END LOOP;
    EXECUTE format('CREATE POLICY qv_content_read ON %I.qv_template_fingerprints FOR SELECT USING (true)', s);
    EXECUTE format('CREATE POLICY qv_content_write ON %I.qv_template_fingerprints TO %s '
                   'USING (public.qv_at_work(%s)) WITH CHECK (public.qv_at_work(%s))', s, working, p, p);
  END IF;
END $$;

-- The projects there are now get the rule.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_content_rules(p);
  END LOOP;
END $$;

-- ---- The sweep asks for blockers once a second a session

-- Every receive swept the tickets, and every sweep read the server's list of sessions for one that held another up:
-- half of a receive's work on the server, on every task, though a blocker is ended only after twenty seconds. A
-- session's sweep now asks at most once a second; a waiting station still asks for itself (qv_end_blockers).
CREATE OR REPLACE FUNCTION public.qv_sweep_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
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
    PERFORM set_config('qv.blockers_checked_at', now_s::text, false);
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

-- Program functions run under their own settings (made again above, they lost them).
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
