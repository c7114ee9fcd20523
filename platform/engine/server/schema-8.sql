-- The server's schema, eighth step: run by the server's owner after schema-7.sql on a new server, and on a server made
-- before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users and locks stay.
--
-- Batch content changes only for a station at work, and never what another station holds. Any verifier, validator or
-- operator, holding no ticket, rewrote every field value, moved documents between batches, overwrote page images and
-- renamed batches of every project, also of batches other stations' live tasks held: only deletes were tied to a
-- ticket. Every command (INSERT, UPDATE, DELETE) on every content table now admits a row (and what it becomes) only
-- for a caller with a live ticket of its own, and only when no other user's live ticket holds its batch (a task
-- over it, or its lock) or its document (its lock); set-up users and administrators alike. The one exception is the
-- transaction that makes a project: its rows come from the uploading set-up user before anyone is at work.

SET search_path = public;

-- The transaction that made each project (its rows come in it).
CREATE TABLE public.qv_project_uploads (
  project_id bigint PRIMARY KEY REFERENCES public.qv_projects ON DELETE CASCADE,
  made_in xid8 NOT NULL
);
ALTER TABLE public.qv_project_uploads OWNER TO qv_owner;
REVOKE ALL ON public.qv_project_uploads FROM PUBLIC;

CREATE OR REPLACE FUNCTION public.qv_create_project(p_name text) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  id bigint;
BEGIN
  PERFORM public.qv_require(ARRAY['qv_setup', 'qv_administrator']);
  INSERT INTO public.qv_projects (name) VALUES (p_name) RETURNING qv_projects.id INTO id;
  EXECUTE format('CREATE SCHEMA %I AUTHORIZATION qv_project_owner', 'qv_project_' || id);
  INSERT INTO public.qv_project_tables (project_id, step, position) VALUES (id, 0, 1);
  INSERT INTO public.qv_project_uploads (project_id, made_in) VALUES (id, pg_current_xact_id());
  RETURN id;
END $$;

-- Whether this transaction is the one that made the project, by a set-up user or an administrator.
CREATE FUNCTION public.qv_making_project(p_project bigint) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT EXISTS (SELECT 1 FROM public.qv_project_uploads u
                 WHERE u.project_id = p_project AND u.made_in = pg_current_xact_id_if_assigned())
     AND public.qv_caller_in(ARRAY['qv_setup', 'qv_administrator'])
$$;

-- Whether the caller is at work in the project: a live ticket of its own, and a part in the project.
CREATE FUNCTION public.qv_at_work(p_project bigint) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT public.qv_making_project(p_project)
      OR (EXISTS (SELECT 1 FROM public.qv_tickets k WHERE k.user_name = session_user AND k.expires >= now())
          AND (public.qv_caller_in(ARRAY['qv_administrator']) OR public.qv_caller_in_project(p_project)))
$$;

-- Whether the caller may write a row of the batch (and document): it is at work in the project (a live ticket of its
-- own), and no other user's live ticket holds the batch (a task over it, or its lock) or the document (its lock).
CREATE FUNCTION public.qv_may_write(p_project bigint, p_batch bigint, p_document bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
  SELECT public.qv_making_project(p_project)
      OR (public.qv_at_work(p_project)
          AND NOT EXISTS (
            SELECT 1 FROM public.qv_locks l JOIN public.qv_tickets k ON k.id = l.ticket_id
            WHERE l.project_id = p_project AND k.user_name <> session_user AND k.expires >= now()
              AND ((l.kind = 'B' AND l.object_id = p_batch) OR (l.kind = 'D' AND l.object_id = p_document)))
          AND NOT EXISTS (
            SELECT 1 FROM public.qv_tasks t JOIN public.qv_tickets k ON k.id = t.ticket_id
            WHERE t.project_id = p_project AND t.finished_at IS NULL AND k.user_name <> session_user
              AND k.expires >= now() AND p_batch = ANY (t.batch_ids)))
$$;
ALTER FUNCTION public.qv_making_project(bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_at_work(bigint) OWNER TO qv_owner;
ALTER FUNCTION public.qv_may_write(bigint, bigint, bigint) OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_making_project(bigint), public.qv_at_work(bigint),
  public.qv_may_write(bigint, bigint, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_making_project(bigint), public.qv_at_work(bigint),
  public.qv_may_write(bigint, bigint, bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_project_owner;

-- A station keeps its ticket live on the connection it writes on, once a tenth of what the ticket had left has gone:
-- writes outside any task are refused once the ticket expired. Only the caller's own ticket is kept.
GRANT EXECUTE ON FUNCTION public.qv_keep_ticket(bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;

-- The row rules of a project's batch content, for every working role: a row is written (added, changed, deleted,
-- and what it becomes) only by a caller at work, and never where another user's station holds it. A new batch is
-- added by those who make batches; an image is anyone's at work until a page shows it, and then only theirs who may
-- write every page that shows it. Made again with the rights.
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
    EXECUTE format('CREATE POLICY qv_content_add ON %I.qv_images FOR INSERT TO %s WITH CHECK (public.qv_at_work(%s))',
                   s, working, p);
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

-- A completion moves the task's documents on to the stage the task went to: as the server, since the caller's ticket
-- holds the task no more once it is completed.
CREATE OR REPLACE FUNCTION public.qv_complete_task_with_documents(p_task bigint, p_ticket bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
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
  EXCEPTION WHEN undefined_table OR invalid_schema_name THEN
    NULL;
  END;
END $$;
ALTER FUNCTION public.qv_complete_task_with_documents(bigint, bigint) OWNER TO qv_project_owner;
GRANT EXECUTE ON FUNCTION public.qv_complete_task(bigint, bigint) TO qv_project_owner;
GRANT SELECT ON public.qv_tasks TO qv_project_owner;

-- ---- Workflow columns: through the server's functions only

-- A document's stage and task, and the verified and exported marks and priorities of documents and batches, decide
-- where work goes next. A station holding a batch changed them as it liked (a verifier sent its documents past every
-- later stage, an operator raised a batch's priority and then put work at it). The stage and task of a document change
-- only inside the server's functions below; the marks only for a login whose role works the stages that set them; a
-- priority above normal (2) only for those who give priorities. Checked on every row a login writes; the server's
-- own functions write as the project's owner.
CREATE FUNCTION public.qv_guard_workflow() RETURNS trigger LANGUAGE plpgsql
SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  project bigint := substring(TG_TABLE_SCHEMA FROM '^qv_project_([0-9]+)$')::bigint;
  batch_priority bigint := 0;
BEGIN
  IF current_user = 'qv_project_owner' OR project IS NULL OR public.qv_making_project(project) THEN
    RETURN NEW;
  END IF;
  -- A document may carry what its batch was given.
  IF TG_TABLE_NAME = 'qv_documents' AND NEW.priority > 2 THEN
    EXECUTE format('SELECT coalesce(max(b.priority), 0) FROM %I.qv_batches b WHERE b.id = $1', TG_TABLE_SCHEMA)
      INTO batch_priority USING NEW.batch_id;
  END IF;
  IF NEW.priority > greatest(2, batch_priority) AND (TG_OP = 'INSERT' OR NEW.priority > OLD.priority)
     AND NOT public.qv_caller_in(ARRAY['qv_setup', 'qv_senior_corrector', 'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % may not give priority %', session_user, NEW.priority USING ERRCODE = '42501';
  END IF;
  IF TG_TABLE_NAME <> 'qv_documents' THEN
    RETURN NEW;
  END IF;
  IF (TG_OP = 'INSERT' AND (NEW.stage <> 0 OR NEW.task_id <> 0))
     OR (TG_OP = 'UPDATE' AND (NEW.stage <> OLD.stage OR NEW.task_id <> OLD.task_id)) THEN
    RAISE EXCEPTION 'permission denied: a document''s stage changes only through the server' USING ERRCODE = '42501';
  END IF;
  IF NEW.is_verified <> 0 AND (TG_OP = 'INSERT' OR OLD.is_verified = 0)
     AND NOT public.qv_caller_in(ARRAY['qv_verifier', 'qv_validator', 'qv_senior_corrector', 'qv_setup',
                                       'qv_administrator']) THEN
    RAISE EXCEPTION 'permission denied: % does not verify', session_user USING ERRCODE = '42501';
  END IF;
  IF ((TG_OP = 'INSERT' AND NEW.is_exported <> 0) OR (TG_OP = 'UPDATE' AND NEW.is_exported <> OLD.is_exported))
     AND NOT public.qv_caller_in(public.qv_stage_roles(800) || ARRAY['qv_validator', 'qv_senior_corrector']) THEN
    RAISE EXCEPTION 'permission denied: % does not export', session_user USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END $$;
ALTER FUNCTION public.qv_guard_workflow() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_guard_workflow() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_guard_workflow()
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_project_owner;

-- The documents go to the stage, in the task (0: none): the ones named, each of the batch named beside it, or (with
-- p_from_task) those of a task the caller has just handed over. With a task, the documents must lie in its batches
-- and the task wait at the stage (the caller put it there, or could have); without one, the caller holds their
-- batches and the stage lies within its reach from where the documents stand. Answers how many documents moved.
CREATE FUNCTION public.qv_mark_documents(p_project bigint, p_stage integer, p_task bigint, p_document_ids bigint[],
                                         p_batch_ids bigint[], p_from_task bigint DEFAULT NULL) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  s text := 'qv_project_' || p_project;
  task public.qv_tasks;
  from_task public.qv_tasks;
  from_position integer;
  moved integer;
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
    EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = $2 FROM unnest($3::bigint[], $4::bigint[]) '
                   'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id AND d.batch_id = ANY ($5)', s)
      USING p_stage, p_task, p_document_ids, p_batch_ids, task.batch_ids;
    GET DIAGNOSTICS moved = ROW_COUNT;
    RETURN moved;
  END IF;
  EXECUTE format('SELECT coalesce(max(q.position), 0) FROM %I.qv_documents d JOIN public.qv_queues q '
                 'ON q.project_id = $1 AND q.stage = d.stage WHERE d.id = ANY ($2)', s)
    INTO from_position USING p_project, p_document_ids;
  PERFORM public.qv_check_put_work(p_project, p_stage, from_position, -1, p_batch_ids);
  EXECUTE format('UPDATE %I.qv_documents d SET stage = $1, task_id = 0 FROM unnest($2::bigint[], $3::bigint[]) '
                 'AS k(id, batch_id) WHERE d.id = k.id AND d.batch_id = k.batch_id '
                 'AND public.qv_may_write($4, d.batch_id, d.id)', s)
    USING p_stage, p_document_ids, p_batch_ids, p_project;
  GET DIAGNOSTICS moved = ROW_COUNT;
  RETURN moved;
END $$;
ALTER FUNCTION public.qv_mark_documents(bigint, integer, bigint, bigint[], bigint[], bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_mark_documents(bigint, integer, bigint, bigint[], bigint[], bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_mark_documents(bigint, integer, bigint, bigint[], bigint[], bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;
GRANT EXECUTE ON FUNCTION public.qv_check_put_work(bigint, integer, integer, integer, bigint[]),
  public.qv_working_roles(), public.qv_workflow_reach(bigint, integer), public.qv_stage_roles(integer),
  public.qv_caller_in_project(bigint) TO qv_project_owner;
GRANT SELECT ON public.qv_queues, public.qv_tickets TO qv_project_owner;

-- A held task sent to another stage, its documents with it, in one call.
CREATE FUNCTION public.qv_send_task_with_documents(p_task bigint, p_ticket bigint, p_stage integer, p_comment text,
                                                   p_priority integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  project bigint;
BEGIN
  PERFORM public.qv_send_task(p_task, p_ticket, p_stage, p_comment, p_priority);
  SELECT t.project_id INTO project FROM public.qv_tasks t WHERE t.id = p_task AND t.finished_at IS NULL;
  IF project IS NULL OR to_regclass(quote_ident('qv_project_' || project) || '.qv_documents') IS NULL THEN
    RETURN;
  END IF;
  EXECUTE format('UPDATE %I.qv_documents d SET stage = t.stage FROM public.qv_tasks t '
                 'WHERE t.id = $1 AND d.task_id = t.id AND d.stage <> t.stage', 'qv_project_' || project)
    USING p_task;
END $$;
ALTER FUNCTION public.qv_send_task_with_documents(bigint, bigint, integer, text, integer) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_send_task_with_documents(bigint, bigint, integer, text, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_send_task_with_documents(bigint, bigint, integer, text, integer)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;
GRANT EXECUTE ON FUNCTION public.qv_send_task(bigint, bigint, integer, text, integer) TO qv_project_owner;

-- A waiting exception task goes, and its documents leave it, in one call.
CREATE FUNCTION public.qv_delete_exception_task_with_documents(p_task bigint, p_project bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  PERFORM public.qv_delete_exception_task(p_task, p_project);
  IF to_regclass(quote_ident('qv_project_' || p_project) || '.qv_documents') IS NOT NULL THEN
    EXECUTE format('UPDATE %I.qv_documents SET task_id = 0 WHERE task_id = $1', 'qv_project_' || p_project)
      USING p_task;
  END IF;
END $$;
ALTER FUNCTION public.qv_delete_exception_task_with_documents(bigint, bigint) OWNER TO qv_project_owner;
REVOKE ALL ON FUNCTION public.qv_delete_exception_task_with_documents(bigint, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_delete_exception_task_with_documents(bigint, bigint)
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup;
GRANT EXECUTE ON FUNCTION public.qv_delete_exception_task(bigint, bigint) TO qv_project_owner;

-- The projects there are now get the new row rules.
DO $$
DECLARE p bigint;
BEGIN
  FOR p IN SELECT id FROM public.qv_projects WHERE to_regnamespace('qv_project_' || id) IS NOT NULL LOOP
    PERFORM public.qv_content_rules(p);
  END LOOP;
END $$;

-- Program functions run under their own settings (as the sixth step set them for the functions there were).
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
